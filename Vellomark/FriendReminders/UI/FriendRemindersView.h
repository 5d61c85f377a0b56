#pragma once

#include "FriendReminders/Core/FriendReminderRecordActions.h"
#include "FriendReminders/Core/FriendReminderTaskSaver.h"

#include <QWidget>

namespace vellomark {

class Clock;
class FriendReminderStore;
class FriendRemindersContent;
class TaskStore;
class TelemetryClient;

// What the friend-reminders page works with.
struct FriendRemindersServices {
    FriendRemindersServices(FriendReminderStore* store, TaskStore* taskStore = nullptr,
                            Clock* clock = nullptr)
        : store(store), taskStore(taskStore), clock(clock)
    {
    }

    FriendReminderStore* store = nullptr;
    // Used by the records panel to save a received reminder as a task.
    TaskStore* taskStore = nullptr;
    Clock* clock = nullptr;
    // The rest is what turning a received reminder into a Today task and accepting a
    // delivery use: the two telemetry events, the flight for the new task, and the flight
    // of an accepted delivery. Absent ones are skipped.
    const TelemetryClient* telemetry = nullptr;
    FriendTaskFlightRequest scheduleFlightReminder;
    FriendDeliveryFlightRequest scheduleFriendReminderFlight;
};

// The main window's friend-reminders page: the page content over the store it is given.
class FriendRemindersView : public QWidget {
    Q_OBJECT

public:
    explicit FriendRemindersView(FriendRemindersServices services, QWidget* parent = nullptr);

    FriendRemindersContent* content() const { return content_; }

private:
    FriendRemindersContent* content_ = nullptr;
};

} // namespace vellomark
