#pragma once

#include "Core/Clock.h"
#include "Core/LocalSettingsStore.h"
#include "Core/PrivacyLogger.h"
#include "Core/TaskStore.h"
#include "Core/TelemetryClient.h"
#include "FlightReminders/Core/DueTaskReminderScheduler.h"
#include "FlightReminders/Core/ReminderScheduler.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

namespace vellomark {

// Where the application asks for a flight about a task (the environment's flight
// operations). The gate admits only known trigger reasons, respects the reminders
// switch, refuses a product-triggered request for a task that had one less than 2 s
// before, and lays the user's sound, frequency and silence settings over the caller's
// options before handing the flight to the presenter. Agent batches and friend
// deliveries go to the presenter directly.
//
// Also the settings facade of the flight settings. GUI thread only.
class FlightReminderRequests final : public QObject {
    Q_OBJECT

public:
    // Opens the main window at the Today list and points it at a task.
    using OpenTaskDetails = std::function<void(const QUuid& taskID)>;

    static constexpr qint64 kDuplicateWindowMilliseconds = 2000;

    FlightReminderRequests(TaskStore& taskStore, LocalSettingsStore& settingsStore,
                           ReminderScheduler& reminderScheduler, const TelemetryClient& telemetry,
                           PrivacyLogger logger, Clock& clock, OpenTaskDetails openTaskDetails,
                           QObject* parent = nullptr);

    // The gate. Sound and frequency always come from the settings, whatever the caller
    // passed; the silence is bypassed while the silence setting is off.
    QCoro::Task<ReminderScheduleOutcome> scheduleFlightReminder(TodoTask task, QString reason,
                                                                ReminderScheduleOptions options);
    // A flight for the first active task, if any, with the product options.
    QCoro::Task<void> scheduleNextFlightReminder(QString reason);
    // The demo flight for the first active task, past the switch, the silence and the
    // limits; nothing when there is no active task.
    QCoro::Task<std::optional<ReminderScheduleOutcome>> showDemoFlightReminder();

    // How the due-task scheduler asks for flights: through the gate with the reason
    // "due_task_reminder", the product options and the deadline banner for the deadline
    // reminder. Holds this object weakly; once it is gone every request is skipped as
    // an unsupported trigger.
    DueTaskReminderScheduler::ScheduleReminder makeDueTaskReminderRequester();

    // The titles, presentation and actions of a task flight, in the current language.
    FlightReminderActions makeFlightReminderActions();

    // The settings facade (the caller announces the change of the environment first).
    // Switching reminders off also takes the flight on the screen down.
    // Each returns whether the setting was saved; one that was not still stands for this run.
    bool updateFlightRemindersEnabled(bool enabled);
    bool updateFlightReminderFrequency(FlightReminderFrequency frequency);
    bool updateFlightReminderLeadTime(FlightReminderLeadTime leadTime);

    // When each task last had an admitted product-triggered request (entries younger
    // than 2 s at the last product request).
    const QHash<QUuid, QDateTime>& recentProductFlightReminderRequests() const
    {
        return recentProductFlightReminderRequests_;
    }

    // What product callers and the due-task scheduler pass: no bypass, sound on,
    // frequency medium, banner `bannerStyle`.
    static ReminderScheduleOptions
    productOptions(FlightReminderBannerStyle bannerStyle = FlightReminderBannerStyle::Normal);
    // What the demo passes: all three bypass flags.
    static ReminderScheduleOptions demoOptions();

private:
    bool reserveProductFlightReminderRequestIfNeeded(const TodoTask& task, const QString& reason,
                                                     const QDateTime& now);
    std::optional<TodoTask> firstActiveTask() const;
    void trackAction(const QString& action, const TelemetryProperties& extra = {}) const;

    TaskStore& taskStore_;
    LocalSettingsStore& settingsStore_;
    ReminderScheduler& reminderScheduler_;
    const TelemetryClient& telemetry_;
    PrivacyLogger logger_;
    Clock& clock_;
    OpenTaskDetails openTaskDetails_;
    QHash<QUuid, QDateTime> recentProductFlightReminderRequests_;
};

} // namespace vellomark
