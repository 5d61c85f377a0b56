/*
 * Checks how finished agent runs are gathered into flight reminders, from being queued to the
 * run's final reminder state. Runs are put into the rig's persistence first and a restart then
 * loads them; after that a test queues them, moves the rig's clock by hand and looks at the
 * requests the presenter received. Outcomes scripted in the presenter decide whether a flight is
 * refused or deferred. The last test leaves the rig aside and calls the batching policy directly
 * with items given out of time order.
 */
#include "AgentMonitoring/Core/AgentCompletionReminderQueue.h"

#include "Core/JsonCoding.h"

#include "AgentMonitoringRig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace vellomark;
using vellomark::test::MonitoringRig;

namespace {

class AgentCompletionReminderQueueTest : public ::testing::Test {
protected:
    // A finished run with its DOING task completed, as the coordinator hands it over.
    AgentRun finishedRun(AgentProvider provider, AgentRunOutcome outcome)
    {
        AgentRun run;
        run.id = QUuid::createUuid();
        run.taskID = QUuid::createUuid();
        run.provider = provider;
        run.sessionIdentityHash = test::testHash(int(rig.runStore->runs().size()) + 1);
        run.state = AgentRunState::Terminal;
        run.outcome = outcome;
        run.startedAt = rig.clock.now();
        run.endedAt = rig.clock.now();
        run.lastEventAt = rig.clock.now();
        run.reminderState = AgentRunReminderState::Pending;
        // Persistence gets its own copy. A test that changes the returned run afterwards changes
        // only what it hands to the queue, not what a restart loads.
        rig.persistence->runs.append(run);
        return run;
    }

    void reload() { rig.restart(); }

    QList<AgentRunReminderState> states(const QList<AgentRun>& runs) const
    {
        QList<AgentRunReminderState> result;
        for (const AgentRun& run : runs) {
            // The state is looked up in the rig by id; the runs passed in are copies that still
            // say Pending.
            result.append(rig.run(run.id).reminderState);
        }
        return result;
    }

    std::optional<QByteArray> stored() const
    {
        return rig.defaults->dataValue(AgentCompletionReminderQueue::kDefaultsKey);
    }

    MonitoringRig rig;
};

TEST_F(AgentCompletionReminderQueueTest, RunsEndingTogetherShareOneFlightTwoSecondsAfterTheFirst)
{
    const AgentRun claude = finishedRun(AgentProvider::ClaudeCode, AgentRunOutcome::Completed);
    const AgentRun codex = finishedRun(AgentProvider::Codex, AgentRunOutcome::Failed);
    const AgentRun cursor = finishedRun(AgentProvider::Cursor, AgentRunOutcome::Completed);
    reload();
    const QDateTime first = rig.clock.now();
    rig.queue->enqueue(claude);
    rig.clock.advance(500ms);
    rig.queue->enqueue(codex);
    rig.clock.advance(500ms);
    rig.queue->enqueue(cursor);
    EXPECT_EQ(states({claude, codex, cursor}),
              QList<AgentRunReminderState>(3, AgentRunReminderState::Pending));

    // The window runs from the first run and is not restarted by later ones: 500 + 500 + 999 ms
    // makes 1999 ms, one short of the flight, and the next millisecond reaches 2000.
    rig.clock.advance(999ms);
    EXPECT_TRUE(rig.presenter.requests.empty());
    rig.clock.advance(1ms);
    ASSERT_EQ(rig.presenter.requests.size(), 1u);
    const auto& request = rig.presenter.requests.front();
    EXPECT_EQ(request.at, first.addMSecs(2000));
    EXPECT_EQ(request.task.title, QStringLiteral("3 Agent tasks"));
    // The title counts the whole batch, while the task id and source key are those of the run
    // queued first.
    EXPECT_EQ(request.task.id, claude.taskID);
    EXPECT_EQ(request.task.sourceKey, uuidText(claude.id));
    EXPECT_EQ(request.task.source, TodoTaskSource::CodeAgent);
    EXPECT_EQ(request.task.status, TodoTaskStatus::Todo);
    EXPECT_EQ(request.actions.completeTitle, QStringLiteral("Open Agent Tasks"));
    EXPECT_EQ(request.actions.snoozeTitle, QStringLiteral("Later"));
    // The batch holds one failed run and three providers, and a warning kind with the mixed flag
    // is expected; a lone completed Codex run gets AgentSuccess and the Codex flag in a later
    // test.
    EXPECT_EQ(request.actions.presentation,
              FlightReminderPresentation(
                  QStringLiteral("Open Agent Tasks"), FlightReminderPresentation::Kind::AgentWarning,
                  FlightReminderFlagTheme::MixedAgents,
                  {AgentProvider::ClaudeCode, AgentProvider::Codex, AgentProvider::Cursor}));
    ReminderScheduleOptions expected;
    // Mute and the conservative pause stay in force for these flights, and only the limiter is
    // passed over.
    expected.bypassMute = false;
    expected.bypassConservativePause = false;
    expected.bypassLimiter = true;
    expected.playSound = true;
    expected.frequency = FlightReminderFrequency::Medium;
    expected.bannerStyle = FlightReminderBannerStyle::AgentWarning;
    EXPECT_EQ(request.options, expected);
    EXPECT_EQ(states({claude, codex, cursor}),
              QList<AgentRunReminderState>(3, AgentRunReminderState::Delivered));
    EXPECT_TRUE(rig.queue->items().isEmpty());

    // The batch's action opens the agent tasks; so does "details".
    request.actions.complete(request.task.id);
    // Several runs have no single application to bring forward, so both actions skip activation
    // and each adds one to the count.
    request.actions.openDetails(request.task.id);
    EXPECT_TRUE(rig.activated.empty());
    EXPECT_EQ(rig.openAgentTasksCount, 2);
}

TEST_F(AgentCompletionReminderQueueTest, FlightTextsFollowTheInterfaceLanguageWhenTheFlightIsMade)
{
    struct Case {
        AppLanguage language;
        int runs;
        const char* title; // empty: the run's own task title
        const char* action;
        const char* snooze;
    };
    // The cases differ in language and number of runs: one run shows its own task's title and the
    // singular action, two show a count and the action for several tasks.
    const Case cases[] = {
        {AppLanguage::English, 1, "", "Open Agent", "Later"},
        {AppLanguage::English, 2, "2 Agent tasks", "Open Agent Tasks", "Later"},
        {AppLanguage::Chinese, 1, "", "打开来源 Agent", "稍后"},
        {AppLanguage::Chinese, 2, "2 个 Agent 任务", "打开 Agent 任务", "稍后"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "runs " << c.runs << ", chinese " << (c.language == AppLanguage::Chinese));
        // Each case has its own rig, so that the request count starts at zero and an earlier
        // language does not stay set.
        MonitoringRig local;
        QList<AgentRun> runs;
        for (int i = 0; i < c.runs; ++i) {
            AgentRun run;
            run.id = QUuid::createUuid();
            run.taskID = QUuid::createUuid();
            run.provider = AgentProvider::Codex;
            run.sessionIdentityHash = test::testHash(i + 1);
            run.state = AgentRunState::Terminal;
            run.outcome = AgentRunOutcome::Completed;
            run.startedAt = local.clock.now();
            run.endedAt = local.clock.now();
            run.lastEventAt = local.clock.now();
            run.reminderState = AgentRunReminderState::Pending;
            local.persistence->runs.append(run);
            runs.append(run);
        }
        local.restart();
        // Only the first run gets a task. That is enough, since in the two-run cases the title is
        // the count and "Fix it" must not appear.
        local.taskStore->ensureCodeAgentTask(runs.first(), QStringLiteral("Fix it"), std::nullopt);
        // The language is read when the flight is made, not when the run is queued.
        for (const AgentRun& run : runs) {
            local.queue->enqueue(run);
        }
        local.settings->updateLanguage(c.language);
        local.clock.advance(2s);
        ASSERT_EQ(local.presenter.requests.size(), 1u);
        const auto& request = local.presenter.requests.front();
        EXPECT_EQ(request.task.title, *c.title ? QString::fromUtf8(c.title) : QStringLiteral("Fix it"));
        EXPECT_EQ(request.actions.completeTitle, QString::fromUtf8(c.action));
        EXPECT_EQ(request.actions.presentation.primaryTitle(), QString::fromUtf8(c.action));
        EXPECT_EQ(request.actions.snoozeTitle, QString::fromUtf8(c.snooze));
    }
}

// Follows two Codex runs queued 2.5 s apart. The first is shown at 2000 ms; the second, queued at
// 2500, has its two seconds behind it at 4500 but is held back until 9350, which is 7350 ms after
// the first flight.
TEST_F(AgentCompletionReminderQueueTest, ALaterRunWaitsForItsOwnFlightAfterTheCascadeDelay)
{
    const AgentRun first = finishedRun(AgentProvider::Codex, AgentRunOutcome::Completed);
    const AgentRun late = finishedRun(AgentProvider::Codex, AgentRunOutcome::Completed);
    reload();
    rig.queue->enqueue(first);
    rig.clock.advance(2500ms);
    ASSERT_EQ(rig.presenter.requests.size(), 1u);
    rig.queue->enqueue(late); // 2.5 s after the first: its own batch
    const QDateTime firstShown = rig.presenter.requests.front().at;
    EXPECT_EQ(rig.presenter.requests.front().options.bannerStyle, FlightReminderBannerStyle::AgentSuccess);
    EXPECT_EQ(rig.presenter.requests.front().actions.presentation.flagTheme(),
              FlightReminderFlagTheme::Codex);

    // This step takes the clock to 8500 ms, past the second batch's own window, so a queue that
    // ignored the spacing would already have made a request.
    rig.clock.advance(6000ms);
    EXPECT_EQ(rig.presenter.requests.size(), 1u);
    rig.clock.advance(60s);
    ASSERT_EQ(rig.presenter.requests.size(), 2u);
    EXPECT_EQ(rig.presenter.requests[1].at, firstShown.addMSecs(7350));
    EXPECT_EQ(rig.presenter.requests[1].task.sourceKey, uuidText(late.id));
}

TEST_F(AgentCompletionReminderQueueTest, OneRunShowsItsTaskAndBringsItsApplicationForward)
{
    const AgentRun run = finishedRun(AgentProvider::ClaudeCode, AgentRunOutcome::Completed);
    reload();
    rig.taskStore->ensureCodeAgentTask(run, QStringLiteral("Fix it"), std::nullopt);
    rig.queue->enqueue(run);
    rig.clock.advance(2s);
    ASSERT_EQ(rig.presenter.requests.size(), 1u);
    const auto& request = rig.presenter.requests.front();
    EXPECT_EQ(request.task.id, run.taskID);
    EXPECT_EQ(request.task.title, QStringLiteral("Fix it"));
    EXPECT_EQ(request.task.sourceKey, uuidText(run.id));
    EXPECT_EQ(request.actions.completeTitle, QStringLiteral("Open Agent"));
    EXPECT_EQ(request.actions.presentation.flagTheme(), FlightReminderFlagTheme::ClaudeCode);

    // The id passed in is a random one, yet the run is still activated: the action works from the
    // batch it was made for, not from its argument.
    request.actions.complete(QUuid::createUuid());
    ASSERT_EQ(rig.activated.size(), 1u);
    EXPECT_EQ(rig.activated.front().runID, run.id);
    EXPECT_EQ(rig.openAgentTasksCount, 0);

    // When activation fails the attempt is still recorded, so the second call makes two
    // activations, and the agent tasks are opened as the fallback.
    rig.activationSucceeds = false;
    request.actions.complete(run.taskID);
    EXPECT_EQ(rig.activated.size(), 2u);
    EXPECT_EQ(rig.openAgentTasksCount, 1);

    request.actions.muteAll();
    EXPECT_FALSE(rig.settings->settings().flightRemindersEnabled);
}

TEST_F(AgentCompletionReminderQueueTest, FlightsThatCannotBeShownLeaveTheRunsUnread)
{
    struct Case {
        const char* name;
        bool remindersEnabled;
        std::optional<ReminderSkipReason> refusal;
        size_t requests;
    };
    // With reminders off the presenter is not asked at all; the other three cases ask once and are
    // refused. Each ends the same way: the run becomes Unread, leaves the queue and gets no retry.
    const Case cases[] = {
        {"reminders switched off", false, std::nullopt, 0},
        {"muted", true, ReminderSkipReason::Muted, 1},
        {"rate limited", true, ReminderSkipReason::RateLimited, 1},
        {"unsupported trigger", true, ReminderSkipReason::UnsupportedTrigger, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitoringRig local;
        local.settings->updateFlightRemindersEnabled(c.remindersEnabled);
        AgentRun run;
        run.id = QUuid::createUuid();
        run.taskID = QUuid::createUuid();
        run.sessionIdentityHash = test::testHash(1);
        run.state = AgentRunState::Terminal;
        run.outcome = AgentRunOutcome::Completed;
        run.startedAt = run.lastEventAt = local.clock.now();
        local.persistence->runs.append(run);
        local.restart();
        if (c.refusal) {
            local.presenter.outcomes.push_back(ReminderScheduleOutcome::skipped(*c.refusal));
        }
        local.queue->enqueue(run);
        local.clock.advance(2s);
        EXPECT_EQ(local.presenter.requests.size(), c.requests);
        EXPECT_EQ(local.run(run.id).reminderState, AgentRunReminderState::Unread);
        EXPECT_TRUE(local.queue->items().isEmpty());
        EXPECT_FALSE(local.queue->hasScheduledProcessing());
    }
}

TEST_F(AgentCompletionReminderQueueTest, AConservativePauseIsRetriedForHalfAnHourAndSurvivesARestart)
{
    const AgentRun run = finishedRun(AgentProvider::Cursor, AgentRunOutcome::Completed);
    reload();
    // More refusals than the test uses up: one at first, 29 retries and a last one make 31, so the
    // list does not run out and let a flight through.
    for (int i = 0; i < 40; ++i) {
        rig.presenter.outcomes.push_back(
            ReminderScheduleOutcome::skipped(ReminderSkipReason::ConservativePause));
    }
    rig.queue->enqueue(run);
    rig.clock.advance(2s);
    ASSERT_EQ(rig.presenter.requests.size(), 1u);
    // The half hour counts from this first refusal, at 2 s, and not from the time the run was
    // queued.
    const QDateTime firstDeferral = rig.clock.now();
    ASSERT_EQ(rig.queue->items().size(), 1);
    EXPECT_EQ(rig.queue->items().first().firstDeferredAt, firstDeferral);

    // A restart keeps the deferral time; processing resumes when asked for.
    const auto pendingOutcomes = rig.presenter.outcomes;
    reload();
    // The remaining refusals are put back so that the retries after the restart are still answered
    // with a pause.
    rig.presenter.outcomes = pendingOutcomes;
    ASSERT_EQ(rig.queue->items().size(), 1);
    EXPECT_EQ(rig.queue->items().first().firstDeferredAt, firstDeferral);
    rig.queue->scheduleProcessing(60s);

    // One request per minute: the count goes from 2 to 30, including the one made before the
    // restart, and at the last of these retries 1740 s have passed, still under the limit of 1800.
    for (int retry = 1; retry <= 29; ++retry) {
        rig.clock.advance(60s);
        ASSERT_EQ(rig.presenter.requests.size(), size_t(1 + retry));
        EXPECT_EQ(rig.run(run.id).reminderState, AgentRunReminderState::Pending);
    }
    rig.clock.advance(60s); // 1800 s after the first deferral
    EXPECT_EQ(rig.presenter.requests.size(), 31u);
    EXPECT_EQ(rig.run(run.id).reminderState, AgentRunReminderState::Unread);
    EXPECT_TRUE(rig.queue->items().isEmpty());
    rig.clock.advance(10min);
    EXPECT_EQ(rig.presenter.requests.size(), 31u);
}

TEST_F(AgentCompletionReminderQueueTest, EnqueueTakesEachFinishedRunOnceAndCancelStopsProcessing)
{
    const AgentRun run = finishedRun(AgentProvider::ClaudeCode, AgentRunOutcome::Completed);
    AgentRun running = finishedRun(AgentProvider::ClaudeCode, AgentRunOutcome::Completed);
    // Persistence holds this run as finished; just the copy passed to enqueue() says Running. The
    // queue must therefore judge the run it is given.
    running.state = AgentRunState::Running;
    running.outcome.reset();
    AgentRun overridden = finishedRun(AgentProvider::ClaudeCode, AgentRunOutcome::Completed);
    // A finished run with a user override is turned away as well, so of the four calls below just
    // the first adds an item.
    overridden.userOverride = AgentRunUserOverride::Completed;
    reload();

    rig.queue->enqueue(run);
    rig.queue->enqueue(run);
    rig.queue->enqueue(running);
    rig.queue->enqueue(overridden);
    ASSERT_EQ(rig.queue->items().size(), 1);
    EXPECT_TRUE(rig.queue->hasScheduledProcessing());
    // The delay counts down with the clock: 2000 ms at queueing, 500 ms after 1500 have passed,
    // and 0 ms once the queue is empty.
    EXPECT_EQ(rig.queue->delayUntilOldestBatchIsReady(), 2000ms);
    rig.clock.advance(1500ms);
    EXPECT_EQ(rig.queue->delayUntilOldestBatchIsReady(), 500ms);

    rig.queue->cancel(QUuid::createUuid()); // not queued: nothing changes
    EXPECT_TRUE(rig.queue->hasScheduledProcessing());
    rig.queue->cancel(run.id);
    EXPECT_TRUE(rig.queue->items().isEmpty());
    EXPECT_FALSE(rig.queue->hasScheduledProcessing());
    EXPECT_EQ(rig.queue->delayUntilOldestBatchIsReady(), 0ms);
    // A minute is far beyond the two-second window, so a timer that outlived cancel() would show
    // up as a request.
    rig.clock.advance(1min);
    EXPECT_TRUE(rig.presenter.requests.empty());
    // The caller decides the run's reminder state.
    EXPECT_EQ(rig.run(run.id).reminderState, AgentRunReminderState::Pending);
}

TEST_F(AgentCompletionReminderQueueTest, TheQueueIsStoredInItsDocumentedForm)
{
    AgentRun run = finishedRun(AgentProvider::Codex, AgentRunOutcome::Lost);
    // Set on the returned copy after the run was saved, so the stored item can have these two
    // values only from the run given to enqueue().
    run.originBundleID = QStringLiteral("kitty");
    run.originProcessID = 4242;
    const AgentRun plain = finishedRun(AgentProvider::Cursor, AgentRunOutcome::Cancelled);
    reload();
    // Dates are stored as seconds since 2001-01-01 00:00 UTC: 1 min 40.25 s past it must read
    // 100.25. The clock is set before queueing because the item takes its time then.
    rig.clock.setNow(QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40, 250), Qt::UTC));
    rig.queue->enqueue(run);
    rig.queue->enqueue(plain);

    const auto data = stored();
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->contains('\n'));
    const QJsonArray array = QJsonDocument::fromJson(*data).array();
    ASSERT_EQ(array.size(), 2);
    const QJsonObject first = array[0].toObject();
    EXPECT_EQ(first.value("runID").toString(), uuidText(run.id));
    EXPECT_EQ(first.value("taskID").toString(), uuidText(run.taskID));
    EXPECT_EQ(first.value("id").toString(), first.value("id").toString().toUpper());
    EXPECT_EQ(first.value("provider").toString(), QStringLiteral("CODEX"));
    EXPECT_EQ(first.value("outcome").toString(), QStringLiteral("LOST"));
    EXPECT_EQ(first.value("originBundleID").toString(), QStringLiteral("kitty"));
    EXPECT_EQ(first.value("originProcessID").toInt(), 4242);
    EXPECT_DOUBLE_EQ(first.value("enqueuedAt").toDouble(), 100.25);
    EXPECT_FALSE(first.contains("firstDeferredAt"));
    const QJsonObject second = array[1].toObject();
    EXPECT_FALSE(second.contains("originBundleID") || second.contains("originProcessID"));

    const QList<AgentCompletionReminderItem> before = rig.queue->items();
    reload();
    EXPECT_EQ(rig.queue->items(), before);
}

TEST_F(AgentCompletionReminderQueueTest, AnUnreadableStoredQueueReadsAsEmptyAndStaysUntilTheNextChange)
{
    // In turn: no JSON, an object in place of the list, an item lacking most fields, a provider
    // name other than the stored form such as "CODEX", and a time too large for a date.
    const QList<QByteArray> unreadable = {
        "not json",
        R"({"items":[]})",
        R"([{"id":"1"}])",
        R"([{"id":"00000000-0000-0000-0000-000000000001","runID":"00000000-0000-0000-0000-000000000002",)"
        R"("taskID":"00000000-0000-0000-0000-000000000003","provider":"claude","outcome":"COMPLETED","enqueuedAt":1}])",
        R"([{"id":"00000000-0000-0000-0000-000000000001","runID":"00000000-0000-0000-0000-000000000002",)"
        R"("taskID":"00000000-0000-0000-0000-000000000003","provider":"CURSOR","outcome":"COMPLETED","enqueuedAt":1e300}])",
    };
    const AgentRun run = finishedRun(AgentProvider::Cursor, AgentRunOutcome::Completed);
    for (const QByteArray& data : unreadable) {
        SCOPED_TRACE(data.toStdString());
        rig.defaults->setData(AgentCompletionReminderQueue::kDefaultsKey, data);
        reload();
        EXPECT_TRUE(rig.queue->items().isEmpty());
        // Cancelling a run that is not queued must not save, or the empty list would overwrite the
        // bytes that could not be read.
        rig.queue->cancel(run.id);
        EXPECT_EQ(stored(), data);
    }
    rig.queue->enqueue(run);
    const auto rewritten = AgentCompletionReminderItem::decodeList(stored().value_or(QByteArray()));
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->size(), 1);
}

TEST(AgentReminderAggregationPolicyTest, TheBatchIsTheOldestItemAndEveryItemWithinTwoSeconds)
{
    const QDateTime start(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    auto item = [&](int milliseconds, AgentProvider provider) {
        AgentCompletionReminderItem made;
        made.id = QUuid::createUuid();
        made.runID = QUuid::createUuid();
        made.provider = provider;
        made.enqueuedAt = start.addMSecs(milliseconds);
        return made;
    };
    EXPECT_FALSE(AgentReminderAggregationPolicy::nextBatch({}));
    const auto late = item(2001, AgentProvider::Cursor);
    const auto edge = item(2000, AgentProvider::Cursor);
    const auto tieA = item(0, AgentProvider::Codex);
    const auto tieB = item(0, AgentProvider::Codex);
    // Items go in out of order. The oldest time is 0, so 2000 is just inside the window and 2001
    // outside; the two items at 0 keep the order they were given in.
    const auto batch = AgentReminderAggregationPolicy::nextBatch({late, edge, tieA, tieB});
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->items, (QList<AgentCompletionReminderItem>{tieA, tieB, edge}));
    // Two Codex items give one icon, and two different providers are enough for the mixed flag.
    EXPECT_EQ(batch->iconProviders(), (QList<AgentProvider>{AgentProvider::Codex, AgentProvider::Cursor}));
    EXPECT_EQ(batch->flagTheme(), FlightReminderFlagTheme::MixedAgents);
}

} // namespace
