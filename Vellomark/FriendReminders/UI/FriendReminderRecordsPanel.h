#pragma once

#include "FriendReminders/Core/FriendReminderRecordActions.h"
#include "FriendReminders/Core/FriendReminderRecordFilter.h"
#include "FriendReminders/Core/FriendReminderTaskSaver.h"
#include "FriendReminders/UI/FriendReminderRecordRow.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace vellomark {

class FriendReminderEmptyLine;
class FriendReminderInlineMessage;
class FriendReminderRecordFilterPicker;
class FriendReminderStore;
class FriendReminderTaskEditorSheet;
class FriendViewAllLink;
class TaskStore;

// What the records panel and its modal work with besides the friend store.
struct FriendRecordsServices {
    // Saving a received reminder as a Today task (the task store is also read for the check
    // marks).
    FriendReminderTaskServices task;
    // Shows an accepted delivery as a flight.
    FriendDeliveryFlightRequest scheduleFriendReminderFlight;
};

// The page state both record lists share: the direction filter.
struct FriendRecordsBinding {
    std::function<FriendReminderRecordFilter()> filter;
    std::function<void(FriendReminderRecordFilter)> setFilter;
};

// How both record lists wire a row: Accept, Reject and Withdraw start their store calls;
// adding to Today calls `onAddTask`.
FriendReminderRecordRow::Actions friendRecordRowActions(QPointer<FriendReminderStore> store,
                                                        const FriendRecordsServices& services,
                                                        const FriendReminderRecord& record,
                                                        std::function<void()> onAddTask);

// The text told after a save that added nothing (none after a task was added).
QString friendReminderTaskSaveNotice(FriendReminderTaskSaver::Result result, const AppCopy& copy);

// The last card of the friend page: title and direction picker, at most the 10 latest
// records of the filter (or its empty line), and the link to the full list. The add button of
// a received reminder opens the task editor for it over the page.
class FriendReminderRecordsPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxRows = 10;

    FriendReminderRecordsPanel(FriendReminderStore& store, FriendRecordsServices services,
                               FriendRecordsBinding binding, std::function<void()> onViewAll,
                               QWidget* parent = nullptr);

    QList<FriendReminderRecord> shownRecords() const;
    void refresh();

    // The parts, for tests.
    FriendReminderRecordFilterPicker* picker() const { return picker_; }
    QList<FriendReminderRecordRow*> rows() const;
    QWidget* emptyLine() const { return empty_; }
    QString emptyText() const;
    FriendViewAllLink* viewAllLink() const { return link_; }
    FriendReminderTaskEditorSheet* taskEditor() const { return editor_; }
    FriendReminderInlineMessage* notice() const { return notice_; }

private:
    QPointer<FriendReminderStore> store_;
    FriendRecordsServices services_;
    FriendRecordsBinding binding_;
    FriendReminderRecordFilterPicker* picker_ = nullptr;
    FriendReminderInlineMessage* notice_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QWidget* empty_ = nullptr;
    FriendReminderEmptyLine* emptyLine_ = nullptr;
    FriendViewAllLink* link_ = nullptr;
    FriendReminderTaskEditorSheet* editor_ = nullptr;
};

} // namespace vellomark
