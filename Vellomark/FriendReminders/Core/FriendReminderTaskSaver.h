#pragma once

#include "Core/Clock.h"
#include "Core/TodoTask.h"
#include "FlightReminders/Core/FlightReminderTypes.h"
#include "FriendReminders/Service/FriendReminderModels.h"
#include "Today/Core/EditedTask.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

namespace vellomark {

class FriendReminderStore;
class TaskStore;
class TelemetryClient;

// The environment's flight request for a task: a trigger reason and the options.
using FriendTaskFlightRequest = std::function<QCoro::Task<ReminderScheduleOutcome>(
    TodoTask task, QString reason, ReminderScheduleOptions options)>;

// What saving a received reminder as a Today task works with.
struct FriendReminderTaskServices {
    TaskStore* taskStore = nullptr;
    const TelemetryClient* telemetry = nullptr;
    Clock* clock = nullptr;
    // The "task_confirmed" flight for the new task; none asks for no flight.
    FriendTaskFlightRequest scheduleFlightReminder;
};

// The save action of the task editor opened for a received reminder. The reminder's
// identifier, trimmed, is the task's source key: the "already added" check of the rows and
// the save both go through todaySourceKey(), so a reminder is added at most once (deleted
// tasks count). A new task is appended and saved, two telemetry events are logged, then,
// later and without waiting, the backend hears "added-to-today" for a claimed or shown
// delivery and a flight is asked for the task. GUI thread only.
class FriendReminderTaskSaver {
public:
    enum class Result { added, alreadyAdded, noIdentifier };

    // The trimmed reminder identifier, or nothing when that leaves nothing.
    static std::optional<QString> todaySourceKey(const FriendReminderRecord& record);
    // Whether a task made from this reminder exists, deleted ones included.
    static bool isAddedToToday(const TaskStore& taskStore, const FriendReminderRecord& record);

    static Result save(const FriendReminderRecord& record, const EditedTask& edited,
                       const FriendReminderTaskServices& services, QPointer<FriendReminderStore> store);

private:
    static QCoro::Task<void> reportAndFly(FriendReminderRecord record, TodoTask task,
                                          QPointer<FriendReminderStore> store,
                                          FriendTaskFlightRequest flight);
};

} // namespace vellomark
