#pragma once

#include "AgentMonitoring/Core/AgentCompletionReminderItem.h"
#include "AgentMonitoring/Core/AgentReminderBatch.h"
#include "Core/AppCopy.h"
#include "Core/Clock.h"
#include "Core/LocalSettingsStore.h"
#include "Core/PrivacyLogger.h"
#include "Core/TaskStore.h"
#include "FlightReminders/Core/FlightReminderTypes.h"
#include "Platform/UserDefaults.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vellomark {

// Turns finished agent runs into flights: runs that end within 2 s of the oldest queued
// one share one flight, shown 2 s after that oldest run was queued. After a shown flight
// the next batch waits 7.35 s. While the presenter's conservative pause (a meeting, a
// mirrored display) defers a batch it is asked again every 60 s, for at most 1800 s from
// the first deferral; any other refusal, and flight reminders switched off, settle the
// batch as UNREAD at once. The final reminder state of each run goes to the state handler.
//
// The queue is kept in user defaults under "agentMonitoring.reminderQueue.v1" (see
// AgentCompletionReminderItem) and written after every change that matters (append,
// cancel, settle, a new deferral), so queued runs and their deferral times survive a
// restart. Stored data that cannot be read gives an empty queue and stays as it is until
// the next change writes the queue.
//
// The texts of agent flights follow the interface language when the flight is made. GUI thread only;
// a processing pass suspends while the presenter shows its flight, and a second pass
// meanwhile returns at once (the running pass schedules the next one).
class AgentCompletionReminderQueue final : public QObject {
    Q_OBJECT

public:
    using Schedule = std::function<QCoro::Task<ReminderScheduleOutcome>(
        TodoTask task, FlightReminderActions actions, ReminderScheduleOptions options)>;
    using StateHandler = std::function<void(const QList<QUuid>& runIDs, AgentRunReminderState state)>;
    // Brings the item's originating application forward; true on success.
    using ActivateSource = std::function<bool(const AgentCompletionReminderItem& item)>;
    // Opens the main window at the agent tasks ("Vellomark.requestOpenAgentTasks").
    using OpenAgentTasks = std::function<void()>;

    static inline const QString kDefaultsKey = QStringLiteral("agentMonitoring.reminderQueue.v1");
    static constexpr std::chrono::milliseconds kFirstAttemptDelay{2000};
    static constexpr std::chrono::milliseconds kAfterShownDelay{7350};
    static constexpr std::chrono::milliseconds kDeferralRetryDelay{60000};
    static constexpr qint64 kLongestDeferralSeconds = 1800;

    // The flight's texts: the action that opens one run's source, the action that opens the
    // agent tasks, the snooze action, and the title of a flight for `count` runs.
    static QString singleRunActionTitle(const AppCopy& copy);
    static QString batchActionTitle(const AppCopy& copy);
    static QString snoozeTitle(const AppCopy& copy);
    static QString batchTitle(const AppCopy& copy, qsizetype count);

    struct Dependencies {
        std::shared_ptr<UserDefaults> defaults;
        TaskStore& taskStore;
        LocalSettingsStore& settingsStore;
        std::optional<PrivacyLogger> logger;
        Schedule schedule;
        StateHandler stateHandler;
        ActivateSource activateSource;
        OpenAgentTasks openAgentTasks;
        Clock& clock;
    };

    // Restores the stored queue; nothing is scheduled until a run is queued or processing
    // is asked for.
    explicit AgentCompletionReminderQueue(Dependencies dependencies, QObject* parent = nullptr);
    ~AgentCompletionReminderQueue() override;

    const QList<AgentCompletionReminderItem>& items() const { return items_; }

    // Queues a TERMINAL run with an outcome and no user override, once per run; its
    // reminder becomes PENDING and processing is asked for after 2 s.
    void enqueue(const AgentRun& run);
    // The same for runs that ended together: one write of the queue, one state change.
    void enqueue(const QList<AgentRun>& runs);
    // Removes the run's items; the queue's processing stops when nothing is left. The run's
    // reminder state is the caller's.
    void cancel(const QUuid& runID);
    // Until the oldest item's aggregation window ends; zero when it has, or with no items.
    std::chrono::milliseconds delayUntilOldestBatchIsReady() const;
    // Schedules one processing pass after `delay` unless one is scheduled already.
    void scheduleProcessing(std::chrono::milliseconds delay);
    // Drops the scheduled pass and clears the processing flag (monitoring stops).
    void stopProcessing();

    bool hasScheduledProcessing() const { return static_cast<bool>(processingTimer_); }
    bool isProcessing() const { return isProcessing_; }

signals:
    void itemsChanged();

private:
    QCoro::Task<void> processNextBatch();
    void settle(const AgentReminderBatch& batch, AgentRunReminderState state);
    void scheduleForRemainingItems();
    void persist();
    TodoTask makeDisplayTask(const AgentReminderBatch& batch) const;
    FlightReminderActions makeActions(const AgentReminderBatch& batch);
    void log(const QString& event, const PrivacyLogMetadata& metadata) const;

    std::shared_ptr<UserDefaults> defaults_;
    TaskStore& taskStore_;
    LocalSettingsStore& settingsStore_;
    std::optional<PrivacyLogger> logger_;
    Schedule schedule_;
    StateHandler stateHandler_;
    ActivateSource activateSource_;
    OpenAgentTasks openAgentTasks_;
    Clock& clock_;
    QList<AgentCompletionReminderItem> items_;
    std::unique_ptr<ClockTimer> processingTimer_;
    bool isProcessing_ = false;
};

} // namespace vellomark
