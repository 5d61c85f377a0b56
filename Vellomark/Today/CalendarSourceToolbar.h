#pragma once

#include "Core/AppCopy.h"
#include "Core/CalendarImportAuthorizationState.h"
#include "Platform/CalendarStore.h"
#include "Today/CalendarStatusPill.h"
#include "UI/LanguageSource.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vellomark {

class CalendarImportStatus;
class SourceActionLabel;
class SourceStatusText;

// The Local Calendar tab's toolbar: what the calendar import does and when it last fetched,
// which calendars it left out and why (named by their files, until they are read again), the
// access states of calendar events and reminders as two pills that ask for access when
// clicked, and the Fetch Tasks button, which shows an hourglass and ignores clicks while a
// fetch runs. Redrawn whenever the import status changes.
class CalendarSourceToolbar : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onRefresh;
        std::function<void()> onRequestCalendarAccess;
        std::function<void()> onRequestRemindersAccess;
    };

    CalendarSourceToolbar(const CalendarImportStatus& service, ui::LanguageSource& language,
                          Callbacks callbacks, QWidget* parent = nullptr);

    // The status text and colours of an access state.
    static CalendarStatusPill::Look permissionStatus(CalendarImportAuthorizationState state,
                                                     const AppCopy& copy);
    // The pill for `label` in `state`: "<label> <status>" in the status's colours.
    static CalendarStatusPill::Look
    permissionPill(const QString& label, CalendarImportAuthorizationState state, const AppCopy& copy);

    QAbstractButton* calendarButton() const { return calendarButton_; }
    QAbstractButton* remindersButton() const { return remindersButton_; }
    QAbstractButton* fetchButton() const { return fetchButton_; }
    CalendarStatusPill* calendarPill() const { return calendarPill_; }
    CalendarStatusPill* remindersPill() const { return remindersPill_; }
    SourceActionLabel* fetchLabel() const { return fetchLabel_; }
    SourceStatusText* lastFetchText() const { return lastFetch_; }
    // The calendars left out; hidden while there is none.
    SourceStatusText* leftOutText() const { return leftOut_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    const CalendarImportStatus& service_;
    ui::LanguageSource& language_;
    Callbacks callbacks_;
    SourceStatusText* lastFetch_ = nullptr;
    SourceStatusText* leftOut_ = nullptr;
    QAbstractButton* calendarButton_ = nullptr;
    QAbstractButton* remindersButton_ = nullptr;
    QAbstractButton* fetchButton_ = nullptr;
    CalendarStatusPill* calendarPill_ = nullptr;
    CalendarStatusPill* remindersPill_ = nullptr;
    SourceActionLabel* fetchLabel_ = nullptr;
};

} // namespace vellomark
