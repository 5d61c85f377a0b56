#pragma once

#include "CalendarImport/Core/CalendarImportMemoryStore.h"
#include "CalendarImport/Core/CalendarImportService.h"
#include "Core/AppCopy.h"
#include "Core/Clock.h"
#include "Core/TaskStore.h"
#include "Core/TelemetryClient.h"

#include "Core/CalendarPrivacyPane.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace vellomark {

// The Today list's calendar import: it runs the service's refresh on the list's triggers,
// turns the pending candidates into LOCAL_CALENDAR tasks at once (one per key, ever, and a
// bounded number per refresh), marks each one handled, and, when the user asked for the
// refresh, says how it went; a refresh asked for by one of the access pills then opens that
// source's access question when the refresh did not just ask it.
//
// The list calls refreshCalendarImports() when it is shown and at each tick of its 600 s
// calendar clock (Automatic, no feedback), from the Local Calendar toolbar's Fetch action
// (Manual, with feedback) and through requestCalendarAccess() from its two access pills.
// GUI thread only.
class CalendarImportStep : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The texts in the interface language now.
        std::function<AppCopy()> copy;
        // Replaces the list's feedback banner (no Undo).
        std::function<void(const QString& message)> showFeedback;
        // The flight of the next task, after tasks were created ("task_confirmed").
        std::function<QCoro::Task<void>()> scheduleNextFlightReminder;
        // Opens the place where the user allows the pane's source; false when it could
        // not be opened.
        std::function<bool(CalendarPrivacyPane pane)> openPrivacySettings;
    };

    CalendarImportStep(CalendarImportService& service, CalendarImportMemoryStore& memoryStore,
                       TaskStore& taskStore, const TelemetryClient& telemetry, Clock& clock, Hooks hooks,
                       QObject* parent = nullptr);

    CalendarImportService& service() const { return service_; }

    QCoro::Task<void> refreshCalendarImports(CalendarImportRefreshReason reason, bool showUserFeedback,
                                             std::optional<CalendarPrivacyPane> preferredPrivacyPane);
    // A manual refresh with feedback that prefers `pane`, started and left to run.
    void requestCalendarAccess(CalendarPrivacyPane pane);

    // Pending candidates handled by one refresh, at most: a real day holds far fewer items,
    // and a calendar that holds more (generated or broken) cannot bury the Today list at
    // once; the rest stay pending for the next refreshes.
    static constexpr qsizetype kMaxImportsPerRefresh = 100;

    // At most `limit` of `pending` (in candidate order), the calendars taking turns: the first
    // of each calendar, then the second of each, and so on, so that a calendar with many items
    // early in the day cannot keep the items of another out of every refresh. Calendars are
    // told apart by their titles; the result keeps candidate order.
    static QList<CalendarImportCandidate> takenInTurn(const QList<CalendarImportCandidate>& pending,
                                                      qsizetype limit);

    // Creates a task for every pending candidate (kMaxImportsPerRefresh of them, taken in turn
    // from the calendars) whose key has none yet, marks each of them added, and returns the
    // tasks created, in candidate order. The tasks are added in one change of the task
    // store, and the memory, which forgets the items of past days here, is saved once.
    TodoTaskList importPendingCalendarCandidates();
    // Marks a candidate handled without a task.
    void ignoreCandidate(const QString& sourceKey);

    QString calendarPermissionGuidance(const AppCopy& copy) const;
    static QString permissionGuidance(CalendarImportAuthorizationState eventState,
                                      CalendarImportAuthorizationState reminderState, const AppCopy& copy);
    static QString fetchFailedText(const AppCopy& copy);
    static QString privacySettingsOpenedText(CalendarPrivacyPane pane, const AppCopy& copy);

    void openMissingCalendarPrivacySettingsIfNeeded(std::optional<CalendarPrivacyPane> preferredPane);
    void openCalendarPrivacySettings();
    void openRemindersPrivacySettings();

private:
    void openPrivacySettings(CalendarPrivacyPane pane);
    void markHandled(const QString& sourceKey, CalendarImportCandidateState state);

    CalendarImportService& service_;
    CalendarImportMemoryStore& memoryStore_;
    TaskStore& taskStore_;
    const TelemetryClient& telemetry_;
    Clock& clock_;
    Hooks hooks_;
};

} // namespace vellomark
