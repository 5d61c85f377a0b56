/*
 * Runs the loop that turns due tasks into flight requests. A single one-shot timer leads to
 * evaluate(), which asks DueTaskReminderPolicy what is due, requests a flight for the first
 * candidate and lets the outcome decide the next wait; with nothing due, the timer is set for the
 * next trigger time. Task and settings signals feed the same timer through scheduleEvaluation().
 * Because evaluate() can suspend while a flight is being requested, isEvaluating_ and
 * needsEvaluation_ keep a second run from overlapping it and remember that one was wanted.
 */
#include "FlightReminders/Core/DueTaskReminderScheduler.h"

#include <QPointer>

#include <algorithm>

using namespace std::chrono_literals;

namespace vellomark {

namespace {

PrivacyLogValue leadMinutes(FlightReminderLeadTime leadTime)
{
    return PrivacyLogValue::numeric(leadTimeInterval(leadTime) / 60);
}

PrivacyLogValue phaseValue(DueTaskReminderPhase phase)
{
    return PrivacyLogValue::publicText(toRaw(phase));
}

} // namespace

DueTaskReminderScheduler::SettingsSnapshot
DueTaskReminderScheduler::SettingsSnapshot::of(const AppSettings& settings)
{
    return {settings.flightRemindersEnabled, settings.flightReminderLeadTime,
            settings.flightReminderAtDeadlineEnabled};
}

DueTaskReminderScheduler::DueTaskReminderScheduler(TaskStore& taskStore, LocalSettingsStore& settingsStore,
                                                   std::optional<PrivacyLogger> logger,
                                                   DueTaskReminderHistory history, Clock& clock,
                                                   ScheduleReminder scheduleReminder, QObject* parent)
    : QObject(parent), taskStore_(taskStore), settingsStore_(settingsStore), logger_(std::move(logger)),
      clock_(clock), scheduleReminder_(std::move(scheduleReminder)), history_(std::move(history))
{
}

DueTaskReminderScheduler::~DueTaskReminderScheduler() = default;

void DueTaskReminderScheduler::start()
{
    if (isStarted_) {
        return;
    }
    isStarted_ = true;
    bindChanges();
    scheduleEvaluation(kStartDelay);
    log(QStringLiteral("due_task_reminder_scheduler_started"));
}

// The snapshot is taken before connecting, so the first settings signal is compared with the
// values at start. Settings outside the snapshot, such as the sound option, pass through the
// equality check without touching the timer.
void DueTaskReminderScheduler::bindChanges()
{
    // Only later values count: the list and the settings as they are now start nothing.
    lastSnapshot_ = SettingsSnapshot::of(settingsStore_.settings());
    connect(&taskStore_, &TaskStore::tasksChanged, this, [this] { scheduleEvaluation(kChangeDelay); });
    connect(&settingsStore_, &LocalSettingsStore::settingsChanged, this, [this](const AppSettings& settings) {
        const SettingsSnapshot snapshot = SettingsSnapshot::of(settings);
        if (snapshot == lastSnapshot_) {
            return;
        }
        lastSnapshot_ = snapshot;
        scheduleEvaluation(kChangeDelay);
    });
}

std::chrono::milliseconds DueTaskReminderScheduler::timerTolerance(std::chrono::milliseconds delay)
{
    if (delay < 5s) {
        return 100ms;
    }
    if (delay < 60s) {
        return 1s;
    }
    // 60 s gives 3 s, 10 minutes give 30 s, and from 20 minutes on the cap of 60 s holds. The
    // template argument is spelled out because the two operands have different duration types,
    // which std::min cannot deduce.
    return std::min<std::chrono::milliseconds>(delay / 20, 60s);
}

// The latest call wins: it drops the waiting timer even if that one would have fired sooner, so a
// burst of changes keeps restarting the wait and ends in one evaluation. A delay of three days is
// cut to one; the evaluation then finds nothing due and schedules the rest.
void DueTaskReminderScheduler::scheduleEvaluation(std::chrono::milliseconds delay)
{
    timer_.reset();
    const std::chrono::milliseconds wait = std::clamp(delay, kShortestDelay, kLongestDelay);
    const std::chrono::milliseconds tolerance = timerTolerance(wait);
    pending_ = PendingEvaluation{wait, tolerance, clock_.now().addMSecs(wait.count())};
    // The timer belongs to this object, so the callback never outlives it.
    timer_ = clock_.scheduleWithTolerance(wait, tolerance, [this] {
        // Cleared before evaluating, since evaluate() may schedule again and set a new pending_
        // that must survive.
        pending_.reset();
        evaluate();
    });
}

// Started from the timer callback, which drops the returned task; the coroutine runs on by itself
// after a suspension. Each exit that follows setting isEvaluating_ has to clear it, or later
// evaluations would only set needsEvaluation_; the exit after destruction is the exception.
QCoro::Task<void> DueTaskReminderScheduler::evaluate()
{
    if (isEvaluating_) {
        needsEvaluation_ = true;
        co_return;
    }
    isEvaluating_ = true;
    needsEvaluation_ = false;
    const AppSettings settings = settingsStore_.settings();

    if (!settings.flightRemindersEnabled) {
        log(QStringLiteral("due_task_reminder_scheduler_paused"),
            {{QStringLiteral("reason"), PrivacyLogValue::publicText(QStringLiteral("muted"))}});
        isEvaluating_ = false;
        if (needsEvaluation_) {
            scheduleEvaluation(kFollowUpDelay);
        }
        co_return;
    }

    // One instant serves the pruning, the search for due reminders and the search for the next
    // one, so no reminder can slip between "due" and "next".
    const QDateTime now = clock_.now();
    QSet<QUuid> activeTaskIDs;
    for (const TodoTask& task : taskStore_.tasks()) {
        if (task.isActive()) {
            activeTaskIDs.insert(task.id);
        }
    }
    history_.prune(activeTaskIDs, now);

    const auto hasReminded = [this](const QString& key) { return history_.hasReminded(key); };
    const QList<DueTaskReminderCandidate> due =
        DueTaskReminderPolicy::dueCandidates(taskStore_.tasks(), settings.flightReminderLeadTime,
                                             settings.flightReminderAtDeadlineEnabled, now, hasReminded);
    if (!due.isEmpty()) {
        // Only the best candidate is requested. With three due, the other two stay unrecorded and
        // are found again by later evaluations.
        const DueTaskReminderCandidate candidate = due.first();
        log(QStringLiteral("due_task_reminder_candidate_found"),
            {{QStringLiteral("candidate_count"), PrivacyLogValue::numeric(due.size())},
             {QStringLiteral("lead_minutes"), leadMinutes(settings.flightReminderLeadTime)},
             {QStringLiteral("phase"), phaseValue(candidate.phase)}});
        // This object may be destroyed while the request is suspended; after that no member may be
        // touched, not even the flags.
        QPointer<DueTaskReminderScheduler> self(this);
        auto request = scheduleReminder_(candidate.task, candidate.phase);
        const ReminderScheduleOutcome outcome = co_await std::move(request);
        if (!self) {
            co_return;
        }
        handleReminderOutcome(outcome, candidate, now);
    } else {
        scheduleNextFutureCheck(settings.flightReminderLeadTime, settings.flightReminderAtDeadlineEnabled,
                                now);
    }

    isEvaluating_ = false;
    // Runs after the outcome was handled, so a request that came in meanwhile replaces the 7.35 s
    // or 60 s wait with 0.2 s.
    if (needsEvaluation_) {
        scheduleEvaluation(kFollowUpDelay);
    }
}

void DueTaskReminderScheduler::handleReminderOutcome(const ReminderScheduleOutcome& outcome,
                                                     const DueTaskReminderCandidate& candidate,
                                                     const QDateTime& now)
{
    if (outcome.isShown()) {
        // Recorded before the next evaluation is scheduled, so that one skips this key. The key
        // holds the due time as it was when requested; a task moved during the wait still earns a
        // reminder for its new time.
        history_.record(candidate.reminderKey, now);
        log(QStringLiteral("due_task_reminder_recorded"),
            {{QStringLiteral("lead_minutes"), leadMinutes(settingsStore_.settings().flightReminderLeadTime)},
             {QStringLiteral("phase"), phaseValue(candidate.phase)}});
        scheduleEvaluation(kCascadeDelay);
        return;
    }
    // An outcome that is not shown must carry a skip reason, as it is dereferenced here. Nothing
    // is recorded, which keeps the reminder due.
    log(QStringLiteral("due_task_reminder_deferred"),
        {{QStringLiteral("reason"), PrivacyLogValue::publicText(toRaw(*outcome.skipReason()))}});
    scheduleEvaluation(kRetryDelay);
}

void DueTaskReminderScheduler::scheduleNextFutureCheck(FlightReminderLeadTime leadTime,
                                                       bool deadlineReminderEnabled, const QDateTime& now)
{
    const auto next = DueTaskReminderPolicy::nextTriggerDate(
        taskStore_.tasks(), leadTime, deadlineReminderEnabled, now,
        [this](const QString& key) { return history_.hasReminded(key); });
    if (!next) {
        timer_.reset();
        pending_.reset();
        log(QStringLiteral("due_task_reminder_scheduler_idle"));
        return;
    }
    // A trigger equal to now gives 0 and is raised to 200 ms. The log reports this value before
    // scheduleEvaluation() applies its one-day limit, so two days are logged as 172800 seconds
    // while the timer waits 86400.
    const std::chrono::milliseconds delay =
        std::max(std::chrono::milliseconds(now.msecsTo(*next)), kShortestFutureCheckDelay);
    log(QStringLiteral("due_task_reminder_next_check_scheduled"),
        {{QStringLiteral("delay_seconds"), PrivacyLogValue::numeric(delay.count() / 1000)},
         {QStringLiteral("lead_minutes"), leadMinutes(leadTime)},
         {QStringLiteral("deadline_enabled"), PrivacyLogValue::boolean(deadlineReminderEnabled)}});
    scheduleEvaluation(delay);
}

void DueTaskReminderScheduler::log(const QString& event, const PrivacyLogMetadata& metadata) const
{
    if (logger_) {
        logger_->info(event, metadata);
    }
}

} // namespace vellomark
