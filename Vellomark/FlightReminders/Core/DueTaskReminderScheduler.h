#pragma once

#include "Core/Clock.h"
#include "Core/LocalSettingsStore.h"
#include "Core/PrivacyLogger.h"
#include "Core/TaskStore.h"
#include "FlightReminders/Core/DueTaskReminderHistory.h"
#include "FlightReminders/Core/DueTaskReminderPolicy.h"
#include "FlightReminders/Core/FlightReminderTypes.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vellomark {

// Announces due tasks: watches the task list and the flight settings, finds the due-task
// reminders due now (DueTaskReminderPolicy), asks for one flight at a time, remembers each
// shown reminder in the history (so a restart never repeats one), and otherwise waits
// on a single one-shot timer until the next reminder falls due.
//
// After a shown flight the next evaluation comes 7.35 s later, after a skipped one 60 s
// later (the reminder stays due and is asked for again). A change of the tasks, of the
// switch, of the lead time or of the deadline option evaluates 0.35 s later; a request
// that arrives during an evaluation is served 0.2 s after it ends. With reminders
// switched off no timer runs until the next change. GUI thread only.
class DueTaskReminderScheduler final : public QObject {
    Q_OBJECT

public:
    // Asks for one flight of `task`'s reminder.
    using ScheduleReminder =
        std::function<QCoro::Task<ReminderScheduleOutcome>(const TodoTask& task, DueTaskReminderPhase phase)>;

    static constexpr std::chrono::milliseconds kStartDelay{350};
    static constexpr std::chrono::milliseconds kChangeDelay{350};
    static constexpr std::chrono::milliseconds kFollowUpDelay{200};
    static constexpr std::chrono::milliseconds kCascadeDelay{7350};
    static constexpr std::chrono::milliseconds kRetryDelay{60000};
    static constexpr std::chrono::milliseconds kShortestDelay{50};
    static constexpr std::chrono::milliseconds kShortestFutureCheckDelay{200};
    // A reminder further away is looked at again after a day (system timers take at most
    // about 24.8 days), which then waits for the rest.
    static constexpr std::chrono::milliseconds kLongestDelay{24 * 3600 * 1000};

    // The evaluation the timer waits for.
    struct PendingEvaluation {
        std::chrono::milliseconds delay;
        std::chrono::milliseconds tolerance;
        QDateTime dueAt;

        bool operator==(const PendingEvaluation&) const = default;
    };

    DueTaskReminderScheduler(TaskStore& taskStore, LocalSettingsStore& settingsStore,
                             std::optional<PrivacyLogger> logger, DueTaskReminderHistory history,
                             Clock& clock, ScheduleReminder scheduleReminder, QObject* parent = nullptr);
    ~DueTaskReminderScheduler() override;

    // Starts watching and evaluates 0.35 s later; later calls do nothing.
    void start();
    bool isStarted() const { return isStarted_; }

    bool isEvaluating() const { return isEvaluating_; }
    const std::optional<PendingEvaluation>& pendingEvaluation() const { return pending_; }
    const DueTaskReminderHistory& history() const { return history_; }

    // How late the timer may fire: 0.1 s below 5 s, 1 s below 60 s, else 5 % of the delay
    // and at most 60 s.
    static std::chrono::milliseconds timerTolerance(std::chrono::milliseconds delay);

private:
    struct SettingsSnapshot {
        bool enabled = true;
        FlightReminderLeadTime leadTime = FlightReminderLeadTime::TenMinutes;
        bool deadlineReminderEnabled = true;

        bool operator==(const SettingsSnapshot&) const = default;
        static SettingsSnapshot of(const AppSettings& settings);
    };

    void bindChanges();
    void scheduleEvaluation(std::chrono::milliseconds delay);
    QCoro::Task<void> evaluate();
    void handleReminderOutcome(const ReminderScheduleOutcome& outcome,
                               const DueTaskReminderCandidate& candidate, const QDateTime& now);
    void scheduleNextFutureCheck(FlightReminderLeadTime leadTime, bool deadlineReminderEnabled,
                                 const QDateTime& now);
    void log(const QString& event, const PrivacyLogMetadata& metadata = {}) const;

    TaskStore& taskStore_;
    LocalSettingsStore& settingsStore_;
    std::optional<PrivacyLogger> logger_;
    Clock& clock_;
    ScheduleReminder scheduleReminder_;
    DueTaskReminderHistory history_;
    std::unique_ptr<ClockTimer> timer_;
    std::optional<PendingEvaluation> pending_;
    SettingsSnapshot lastSnapshot_;
    bool isEvaluating_ = false;
    bool needsEvaluation_ = false;
    bool isStarted_ = false;
};

} // namespace vellomark
