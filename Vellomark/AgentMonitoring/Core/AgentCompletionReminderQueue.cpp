/*
 * Holds finished runs in a stored list and offers them to the presenter in batches. enqueue adds
 * runs, reports them as pending and arms a timer; the timer starts processNextBatch, which takes a
 * batch, suspends until the presenter answers, and then settles the batch or keeps it for a retry.
 * settle removes a batch's items and reports their final state. processingTimer_ holds at most one
 * scheduled pass, so each branch of a pass that may leave items behind has to arm it again before
 * ending.
 */
#include "AgentMonitoring/Core/AgentCompletionReminderQueue.h"

#include "Core/JsonCoding.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace vellomark {

QString AgentCompletionReminderQueue::singleRunActionTitle(const AppCopy& copy)
{
    return copy.pick("Open Agent", "打开来源 Agent");
}

QString AgentCompletionReminderQueue::batchActionTitle(const AppCopy& copy)
{
    return copy.pick("Open Agent Tasks", "打开 Agent 任务");
}

QString AgentCompletionReminderQueue::snoozeTitle(const AppCopy& copy)
{
    return copy.pick("Later", "稍后");
}

// Only the English text has a singular: 1 gives "1 Agent task", while 0 and 3 give "0 Agent tasks"
// and "3 Agent tasks".
QString AgentCompletionReminderQueue::batchTitle(const AppCopy& copy, qsizetype count)
{
    const QString number = QString::number(count);
    if (copy.isChinese()) {
        return number + QStringLiteral(u" 个 Agent 任务");
    }
    return number + (count == 1 ? QStringLiteral(" Agent task") : QStringLiteral(" Agent tasks"));
}

AgentCompletionReminderQueue::AgentCompletionReminderQueue(Dependencies dependencies, QObject* parent)
    : QObject(parent), defaults_(std::move(dependencies.defaults)), taskStore_(dependencies.taskStore),
      settingsStore_(dependencies.settingsStore), logger_(std::move(dependencies.logger)),
      schedule_(std::move(dependencies.schedule)), stateHandler_(std::move(dependencies.stateHandler)),
      activateSource_(std::move(dependencies.activateSource)),
      openAgentTasks_(std::move(dependencies.openAgentTasks)), clock_(dependencies.clock)
{
    // Items are restored straight into the list, without persist(), so construction neither writes
    // the defaults nor emits itemsChanged.
    if (const auto data = defaults_->dataValue(kDefaultsKey)) {
        items_ =
            AgentCompletionReminderItem::decodeList(*data).value_or(QList<AgentCompletionReminderItem>());
    }
}

AgentCompletionReminderQueue::~AgentCompletionReminderQueue() = default;

void AgentCompletionReminderQueue::enqueue(const AgentRun& run)
{
    enqueue(QList<AgentRun>{run});
}

void AgentCompletionReminderQueue::enqueue(const QList<AgentRun>& runs)
{
    QList<QUuid> added;
    for (const AgentRun& run : runs) {
        if (run.state != AgentRunState::Terminal || !run.outcome ||
            run.userOverride != AgentRunUserOverride::None) {
            continue;
        }
        // The search covers items appended earlier in this same loop, so a run listed twice in one
        // call is still queued once.
        const bool queued =
            std::any_of(items_.begin(), items_.end(),
                        [&](const AgentCompletionReminderItem& item) { return item.runID == run.id; });
        if (queued) {
            continue;
        }
        AgentCompletionReminderItem item;
        item.id = QUuid::createUuid();
        item.runID = run.id;
        item.taskID = run.taskID;
        item.provider = run.provider;
        item.outcome = *run.outcome;
        item.originBundleID = run.originBundleID;
        item.originProcessID = run.originProcessID;
        item.enqueuedAt = clock_.now();
        items_.append(item);
        added.append(run.id);
        log(QStringLiteral("agent_reminder_enqueued"),
            {{QStringLiteral("provider"), PrivacyLogValue::publicText(toRaw(item.provider))},
             {QStringLiteral("outcome"), PrivacyLogValue::publicText(toRaw(item.outcome))},
             {QStringLiteral("pending_count"), PrivacyLogValue::numeric(items_.size())}});
    }
    if (added.isEmpty()) {
        return;
    }
    // One write of the queue and one change of the runs, however many were added.
    persist();
    stateHandler_(added, AgentRunReminderState::Pending);
    scheduleProcessing(kFirstAttemptDelay);
}

void AgentCompletionReminderQueue::cancel(const QUuid& runID)
{
    const qsizetype removed =
        items_.removeIf([&](const AgentCompletionReminderItem& item) { return item.runID == runID; });
    if (removed == 0) {
        return;
    }
    persist();
    // With items left, the timer stays armed for them. With none, dropping it spares a pass that
    // would find no batch.
    if (items_.isEmpty()) {
        processingTimer_.reset();
    }
}

std::chrono::milliseconds AgentCompletionReminderQueue::delayUntilOldestBatchIsReady() const
{
    if (items_.isEmpty()) {
        return std::chrono::milliseconds(0);
    }
    // The oldest item is found by its time, so the result does not depend on the order of the
    // list.
    const auto oldest = std::min_element(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
        return a.enqueuedAt < b.enqueuedAt;
    });
    // With a 2 s window, an oldest item queued at 10:00:00.000 and a clock at 10:00:00.500, this
    // gives 1500 ms. From 10:00:02 on it is zero or negative, and the line below raises it to
    // zero.
    const qint64 remaining = clock_.now().msecsTo(
        oldest->enqueuedAt.addMSecs(AgentReminderAggregationPolicy::kAggregationWindow.count()));
    return std::chrono::milliseconds(std::max<qint64>(remaining, 0));
}

void AgentCompletionReminderQueue::scheduleProcessing(std::chrono::milliseconds delay)
{
    // The pass already scheduled wins even when the new delay is shorter: a run queued during a 60
    // s deferral wait does not bring the retry forward.
    if (processingTimer_) {
        return;
    }
    // The timer belongs to this queue, so the pass never starts after the queue is gone.
    processingTimer_ = clock_.schedule(std::max(delay, std::chrono::milliseconds(0)), [this] {
        // The timer is cleared before the pass runs, because scheduleProcessing ignores requests
        // while one is held and the pass could then not arm its successor.
        processingTimer_.reset();
        processNextBatch();
    });
}

void AgentCompletionReminderQueue::stopProcessing()
{
    processingTimer_.reset();
    isProcessing_ = false;
}

QCoro::Task<void> AgentCompletionReminderQueue::processNextBatch()
{
    if (isProcessing_) {
        co_return;
    }
    const auto next = AgentReminderAggregationPolicy::nextBatch(items_);
    if (!next) {
        co_return;
    }
    // The batch is a copy kept in the coroutine, so it stays intact while items_ gains or loses
    // entries during the suspension.
    const AgentReminderBatch batch = *next;
    isProcessing_ = true;
    const AppSettings settings = settingsStore_.settings();
    if (!settings.flightRemindersEnabled) {
        settle(batch, AgentRunReminderState::Unread);
        scheduleForRemainingItems();
        isProcessing_ = false;
        co_return;
    }

    ReminderScheduleOptions options;
    options.bypassMute = false;
    // With the silence setting on, the pause is not bypassed and the presenter may answer
    // ConservativePause, which leads to the deferral branch below.
    options.bypassConservativePause = !settings.conservativeFlightSilenceEnabled;
    options.bypassLimiter = true;
    options.playSound = settings.flightReminderSoundEnabled;
    options.frequency = FlightReminderFrequency::Medium;
    // One run that did not complete is enough for the warning style: 2 completed of 3 gives
    // AgentWarning, 3 of 3 gives AgentSuccess.
    options.bannerStyle = batch.completedCount() < batch.items.size()
                              ? FlightReminderBannerStyle::AgentWarning
                              : FlightReminderBannerStyle::AgentSuccess;
    // The queue can be destroyed while the pass is suspended. The guarded pointer shows this after
    // the wait, and no member may be touched before it is checked.
    QPointer<AgentCompletionReminderQueue> self(this);
    auto request = schedule_(makeDisplayTask(batch), makeActions(batch), options);
    const ReminderScheduleOutcome outcome = co_await std::move(request);
    if (!self) {
        co_return;
    }

    if (outcome.isShown()) {
        settle(batch, AgentRunReminderState::Delivered);
        log(QStringLiteral("agent_reminder_batch_completed"),
            {{QStringLiteral("outcome"), PrivacyLogValue::publicText(QStringLiteral("shown"))},
             {QStringLiteral("completed_count"), PrivacyLogValue::numeric(batch.completedCount())},
             {QStringLiteral("warning_count"),
              PrivacyLogValue::numeric(batch.items.size() - batch.completedCount())}});
        // Armed even when the queue is now empty, in which case the pass finds no batch and ends.
        // The delay therefore also holds back runs queued shortly after this flight.
        scheduleProcessing(kAfterShownDelay);
    } else if (outcome.skipReason() == ReminderSkipReason::ConservativePause) {
        const QDateTime now = clock_.now();
        QSet<QUuid> batchItemIDs;
        for (const AgentCompletionReminderItem& item : batch.items) {
            batchItemIDs.insert(item.id);
        }
        // Stays true only if every batch item still queued has waited the full limit. An item
        // deferred for the first time now counts as 0 s, so a late arrival in the batch keeps the
        // older ones waiting with it.
        bool deferredLongEnough = true;
        for (AgentCompletionReminderItem& item : items_) {
            if (!batchItemIDs.contains(item.id)) {
                continue;
            }
            // Set once and kept across retries, since the limit runs from the first deferral.
            // First deferred at 10:00:00, an item has waited 60 s at 10:01:00 and reaches the 1800
            // s limit at 10:30:00.
            if (!item.firstDeferredAt) {
                item.firstDeferredAt = now;
            }
            deferredLongEnough =
                deferredLongEnough && item.firstDeferredAt->secsTo(now) >= kLongestDeferralSeconds;
        }
        if (deferredLongEnough) {
            settle(batch, AgentRunReminderState::Unread);
            scheduleForRemainingItems();
        } else {
            // The items stay queued, and writing them now keeps the deferral times set above
            // across a restart.
            persist();
            scheduleProcessing(kDeferralRetryDelay);
        }
    } else {
        settle(batch, AgentRunReminderState::Unread);
        scheduleForRemainingItems();
    }
    isProcessing_ = false;
}

void AgentCompletionReminderQueue::scheduleForRemainingItems()
{
    if (!items_.isEmpty()) {
        scheduleProcessing(delayUntilOldestBatchIsReady());
    }
}

void AgentCompletionReminderQueue::settle(const AgentReminderBatch& batch, AgentRunReminderState state)
{
    QSet<QUuid> batchItemIDs;
    for (const AgentCompletionReminderItem& item : batch.items) {
        batchItemIDs.insert(item.id);
    }
    // Items are matched by id, not by position, because runs may have been queued or cancelled
    // while the flight was pending.
    items_.removeIf([&](const AgentCompletionReminderItem& item) { return batchItemIDs.contains(item.id); });
    // The shortened queue is written before the state handler is called, so the handler already
    // sees the batch gone from items().
    persist();
    stateHandler_(batch.runIDs(), state);
}

void AgentCompletionReminderQueue::persist()
{
    defaults_->setData(kDefaultsKey, AgentCompletionReminderItem::encodeList(items_));
    emit itemsChanged();
}

TodoTask AgentCompletionReminderQueue::makeDisplayTask(const AgentReminderBatch& batch) const
{
    const QDateTime now = clock_.now();
    TodoTask task;
    task.priority = TodoTaskPriority::Medium;
    task.source = TodoTaskSource::CodeAgent;
    task.status = TodoTaskStatus::Todo;
    task.createdAt = now;
    task.updatedAt = now;
    if (batch.items.size() == 1) {
        const QUuid taskID = batch.items.first().taskID;
        const auto& tasks = taskStore_.tasks();
        const auto stored = std::find_if(tasks.begin(), tasks.end(),
                                         [&](const TodoTask& candidate) { return candidate.id == taskID; });
        // A single run borrows the id, title and source key of its stored task. If that task is no
        // longer in the store, the code falls through to the counted title, "1 Agent task" in
        // English.
        if (stored != tasks.end()) {
            task.id = stored->id;
            task.title = stored->title;
            task.sourceKey = stored->sourceKey;
            return task;
        }
    }
    // A batch of several runs is shown under the first item's task id, with that item's run id as
    // source key.
    task.id = batch.items.isEmpty() ? QUuid::createUuid() : batch.items.first().taskID;
    task.title = batchTitle(AppCopy{settingsStore_.settings().language}, batch.items.size());
    if (!batch.items.isEmpty()) {
        task.sourceKey = uuidText(batch.items.first().runID);
    }
    return task;
}

FlightReminderActions AgentCompletionReminderQueue::makeActions(const AgentReminderBatch& batch)
{
    const bool single = batch.items.size() == 1;
    const AppCopy copy{settingsStore_.settings().language};
    const QString title = single ? singleRunActionTitle(copy) : batchActionTitle(copy);
    const bool warning = batch.completedCount() < batch.items.size();
    FlightReminderActions actions;
    actions.completeTitle = title;
    actions.snoozeTitle = snoozeTitle(copy);
    actions.presentation =
        FlightReminderPresentation(title,
                                   warning ? FlightReminderPresentation::Kind::AgentWarning
                                           : FlightReminderPresentation::Kind::AgentSuccess,
                                   batch.flagTheme(), batch.iconProviders());
    // The actions can be called after the queue is gone, so each one checks this guarded pointer
    // first.
    QPointer<AgentCompletionReminderQueue> self(this);
    // The item is copied into the action because settling the batch removes it from items_,
    // possibly before the user responds.
    const std::optional<AgentCompletionReminderItem> onlyItem =
        single ? std::optional(batch.items.first()) : std::nullopt;
    actions.complete = [self, onlyItem](const QUuid&) {
        if (!self) {
            return;
        }
        // A single run first tries its source application. If that fails, or the batch holds
        // several runs and onlyItem is empty, the agent tasks open instead.
        if (onlyItem && self->activateSource_(*onlyItem)) {
            return;
        }
        self->openAgentTasks_();
    };
    actions.openDetails = [self](const QUuid&) {
        if (self) {
            self->openAgentTasks_();
        }
    };
    // This changes the stored setting, not the queue: runs still waiting are settled as unread by
    // the passes that follow.
    actions.muteAll = [self] {
        if (self) {
            self->settingsStore_.updateFlightRemindersEnabled(false);
        }
    };
    return actions;
}

void AgentCompletionReminderQueue::log(const QString& event, const PrivacyLogMetadata& metadata) const
{
    if (logger_) {
        logger_->info(event, metadata);
    }
}

} // namespace vellomark
