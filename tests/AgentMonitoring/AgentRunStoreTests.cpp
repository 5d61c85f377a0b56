/*
 * Drives an AgentRunStore through starts, terminal events, touches and reminder changes, and
 * checks what it returns, publishes and saves. The fixture joins a fake persistence that logs
 * writes to a signal handler that counts publications and hands each published list to the fake,
 * so that a write can be checked against what was already published. Tests clear these logs
 * between steps where a count must cover just the steps that follow. Event times are seconds from
 * one fixed start. The last test puts the real database store in place of the fake and compares
 * the runs before and after reopening the file.
 */
#include "AgentMonitoring/Core/AgentRunStore.h"

#include "Core/CoreDataLocalStore.h"
#include "Platform/UserDefaults.h"

#include "AgentBridgeTestClient.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

using vellomark::AgentOrphanTerminalEvent;
using vellomark::AgentProvider;
using vellomark::AgentRun;
using vellomark::AgentRunOutcome;
using vellomark::AgentRunPersistence;
using vellomark::AgentRunReminderState;
using vellomark::AgentRunState;
using vellomark::AgentRunStore;
using vellomark::AgentRunTerminalDisposition;
using vellomark::AgentRunUserOverride;
using vellomark::test::testHash;

namespace {

// Keeps runs in memory and records every write, together with the list the store had
// published when the write came.
class RecordingPersistence final : public AgentRunPersistence {
public:
    // Neither save method fills `stored`: a test puts runs there by hand and then calls rebuild()
    // to have a store load them.
    QList<AgentRun> loadAgentRuns() override { return stored; }
    void saveAgentRun(const AgentRun& run) override
    {
        singleSaves.append(run);
        // The flag is sticky: one write that came too early keeps it false for the rest of the
        // test. The comparison takes the whole run, so a published list that still holds an older
        // state of the same run fails too.
        publishedBeforeWrite = publishedBeforeWrite && lastPublished.contains(run);
    }
    // Each call adds one element, so a save of two runs shows up as one batch of size 2 rather
    // than two writes. The order of publishing and writing is checked for single saves alone.
    void saveAgentRuns(const QList<AgentRun>& runs) override { batchSaves.append(runs); }

    QList<AgentRun> stored;
    QList<AgentRun> singleSaves;
    QList<QList<AgentRun>> batchSaves;
    QList<AgentRun> lastPublished;
    // Starts out true and stays so when nothing is written, so it proves something only together
    // with a check that `singleSaves` is not empty.
    bool publishedBeforeWrite = true;
};

// A fixed moment in UTC keeps the tests independent of the wall clock and the machine's time zone.
// Times come from at(): at(40) is 09:00:40.
const QDateTime kStart(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);

QDateTime at(int seconds)
{
    return kStart.addSecs(seconds);
}

class AgentRunStoreTest : public ::testing::Test {
protected:
    // The member initialisers further down run before this body, so `persistence_` already exists
    // when rebuild() hands it to the store.
    AgentRunStoreTest() { rebuild(); }

    // A fresh store over the persistence's stored runs.
    void rebuild()
    {
        // The assignment destroys the previous store, and its signal connection goes with it, so
        // an old store can't add to the count. The persistence stays, with the saves it has
        // logged.
        store_ = std::make_unique<AgentRunStore>(persistence_);
        publications_ = 0;
        // Connected after construction, so the count covers changes made through the store and not
        // its loading. The handler runs directly inside the emit, which is what lets
        // `lastPublished` be current by the time of a write that follows.
        QObject::connect(store_.get(), &AgentRunStore::runsChanged, [this](const QList<AgentRun>& runs) {
            ++publications_;
            persistence_->lastPublished = runs;
        });
    }

    // Gives back the run alone. A test that has to tell an insert from a refresh calls
    // recordRunStart() itself and reads `wasInserted`, or compares ids.
    AgentRun start(const std::optional<QString>& turn, int seconds,
                   AgentProvider provider = AgentProvider::ClaudeCode,
                   std::optional<qint32> processID = std::nullopt)
    {
        return store_
            ->recordRunStart(provider, session_, turn, std::nullopt, std::nullopt, processID, at(seconds))
            .run;
    }

    // Ends runs of ClaudeCode only, the default provider of start(). A run started for another
    // provider would not match, as identity includes the provider.
    vellomark::AgentRunTerminalResult end(const std::optional<QString>& turn, AgentRunOutcome outcome,
                                          int seconds)
    {
        return store_->recordRunTerminal(AgentProvider::ClaudeCode, session_, turn, outcome, at(seconds));
    }

    // Declared before `store_` and so destroyed after it. The shared pointer also lets the tests
    // look at the same object the store writes to.
    std::shared_ptr<RecordingPersistence> persistence_ = std::make_shared<RecordingPersistence>();
    std::unique_ptr<AgentRunStore> store_;
    int publications_ = 0;
    const QString session_ = testHash(1);
    const QString turn_ = testHash(2);
};

} // namespace

TEST_F(AgentRunStoreTest, StartInsertsARunningRunAndPublishesBeforeWriting)
{
    const auto result =
        store_->recordRunStart(AgentProvider::Codex, session_, turn_, QStringLiteral("vellomark"),
                               QStringLiteral("com.openai.codex"), 77, at(0));
    ASSERT_TRUE(result.wasInserted);
    const AgentRun& run = result.run;
    EXPECT_FALSE(run.id.isNull());
    EXPECT_FALSE(run.taskID.isNull());
    // The two ids serve different lookups: touches and reminder updates take the run id, user
    // overrides and run() take the task id. Equal ids would hide a mix-up between them.
    EXPECT_NE(run.id, run.taskID);
    EXPECT_EQ(run.provider, AgentProvider::Codex);
    EXPECT_EQ(run.sessionIdentityHash, session_);
    EXPECT_EQ(run.turnIdentityHash, turn_);
    EXPECT_EQ(run.workspaceDisplayName, QStringLiteral("vellomark"));
    EXPECT_EQ(run.originBundleID, QStringLiteral("com.openai.codex"));
    EXPECT_EQ(run.originProcessID, 77);
    EXPECT_EQ(run.state, AgentRunState::Running);
    EXPECT_FALSE(run.outcome || run.endedAt);
    EXPECT_EQ(run.startedAt, at(0));
    EXPECT_EQ(run.lastEventAt, at(0));
    EXPECT_EQ(run.userOverride, AgentRunUserOverride::None);
    EXPECT_EQ(run.reminderState, AgentRunReminderState::None);

    EXPECT_EQ(store_->runs(), QList<AgentRun>{run});
    EXPECT_EQ(publications_, 1);
    EXPECT_EQ(persistence_->singleSaves, QList<AgentRun>{run});
    // Means something here because the line before has shown that one single save took place.
    EXPECT_TRUE(persistence_->publishedBeforeWrite);

    // A second start gets fresh identifiers.
    const AgentRun other = start(testHash(3), 1);
    EXPECT_NE(other.id, run.id);
    EXPECT_NE(other.taskID, run.taskID);
}

TEST_F(AgentRunStoreTest, LoadsStoredRunsAndWorksWithoutPersistence)
{
    const AgentRun first = start(turn_, 0);
    const AgentRun second = start(testHash(3), 5);
    // The first store's writes went to `singleSaves`, so the runs are placed in `stored` by hand
    // before the new store loads them.
    persistence_->stored = {first, second};
    rebuild();
    // The parentheses around the list keep the comma between its elements from being read as a
    // separator of macro arguments.
    EXPECT_EQ(store_->runs(), (QList<AgentRun>{first, second}));
    EXPECT_EQ(store_->run(first.taskID), first);
    EXPECT_EQ(store_->orphanTerminalEventCount(), 0);

    // Built without a persistence: it starts empty and must still insert and hold runs in memory.
    AgentRunStore memoryOnly;
    EXPECT_TRUE(memoryOnly.runs().isEmpty());
    const auto result =
        memoryOnly.recordRunStart(AgentProvider::Cursor, session_, std::nullopt, {}, {}, {}, at(0));
    EXPECT_TRUE(result.wasInserted);
    EXPECT_EQ(memoryOnly.runs().size(), 1);
}

TEST_F(AgentRunStoreTest, TrimsTheTurnAndFindsTheRunByTheTrimmedTurn)
{
    // Spaces in front and a line feed behind: the run must keep the bare hash, or a later event
    // carrying the clean turn would miss it.
    const AgentRun run = start(QStringLiteral("  ") + turn_ + QStringLiteral("\n"), 0);
    EXPECT_EQ(run.turnIdentityHash, turn_);
    EXPECT_EQ(store_->run(AgentProvider::ClaudeCode, session_, turn_), run);
    EXPECT_EQ(store_->run(AgentProvider::ClaudeCode, session_, QStringLiteral("\t") + turn_), run);
    // A turn of nothing but white space counts as no turn.
    const AgentRun rootless = start(QStringLiteral(" \u2028"), 1);
    EXPECT_FALSE(rootless.turnIdentityHash);
    EXPECT_EQ(store_->run(AgentProvider::ClaudeCode, session_, std::nullopt), rootless);
    // Identity takes provider and session into account.
    EXPECT_FALSE(store_->run(AgentProvider::Codex, session_, turn_));
    EXPECT_FALSE(store_->run(AgentProvider::ClaudeCode, testHash(9), turn_));
}

TEST_F(AgentRunStoreTest, StartOfAKnownTurnRefreshesTheRun)
{
    const AgentRun run = start(turn_, 0, AgentProvider::ClaudeCode, 10);
    // Drops the save of the insert, so the sizes checked below count refreshes alone.
    persistence_->singleSaves.clear();

    // A later event moves the last event and replaces the process id.
    const auto later = store_->recordRunStart(AgentProvider::ClaudeCode, session_, turn_, {}, {}, 20, at(30));
    EXPECT_FALSE(later.wasInserted);
    EXPECT_EQ(later.run.id, run.id);
    EXPECT_EQ(later.run.lastEventAt, at(30));
    EXPECT_EQ(later.run.originProcessID, 20);
    EXPECT_EQ(store_->runs().size(), 1);
    EXPECT_EQ(persistence_->singleSaves.size(), 1);

    // An older one changes nothing, the process id included, and writes nothing.
    const auto older = store_->recordRunStart(AgentProvider::ClaudeCode, session_, turn_, {}, {}, 30, at(10));
    EXPECT_FALSE(older.wasInserted);
    // Comparing the whole run covers both fields at once: the last event stays at 30 rather than
    // going back to 10, and the process id stays 20 rather than becoming 30.
    EXPECT_EQ(older.run, later.run);
    EXPECT_EQ(persistence_->singleSaves.size(), 1);

    // The start of an ended turn returns it unchanged.
    end(turn_, AgentRunOutcome::Completed, 40);
    // At 50 this start is later than the end at 40, so its age is not what holds it back: an ended
    // turn is neither reopened nor inserted a second time.
    const auto afterEnd =
        store_->recordRunStart(AgentProvider::ClaudeCode, session_, turn_, {}, {}, {}, at(50));
    EXPECT_FALSE(afterEnd.wasInserted);
    EXPECT_EQ(afterEnd.run.state, AgentRunState::Terminal);
    EXPECT_EQ(afterEnd.run.lastEventAt, at(40));
    EXPECT_EQ(store_->runs().size(), 1);
}

// Without a turn, provider and session are all that identify a run, so its state decides: a start
// joins the running one, and once that has ended the next start opens a new run. The ended run
// stays in the list, which is why the size grows to 2.
TEST_F(AgentRunStoreTest, StartsWithoutTurnRefreshOnlyARunningRun)
{
    const AgentRun first = start(std::nullopt, 0);
    const AgentRun refreshed = start(std::nullopt, 5);
    EXPECT_EQ(refreshed.id, first.id);
    EXPECT_EQ(store_->runs().size(), 1);

    end(std::nullopt, AgentRunOutcome::Completed, 10);
    const AgentRun second = start(std::nullopt, 20);
    EXPECT_NE(second.id, first.id);
    EXPECT_EQ(store_->runs().size(), 2);
    // A run with a turn is never taken for a start without one.
    const AgentRun withTurn = start(turn_, 21);
    EXPECT_EQ(start(std::nullopt, 22).id, second.id);
    EXPECT_NE(withTurn.id, second.id);
}

TEST_F(AgentRunStoreTest, TerminalEventEndsTheMatchingRunOnce)
{
    const AgentRun run = start(turn_, 0);
    start(turn_, 100); // last event at 100
    persistence_->singleSaves.clear();

    // Dated before the last event: the end is the event's date, the last event stays.
    const auto first = end(turn_, AgentRunOutcome::Failed, 50);
    // The event at 50 is older than the last event at 100 but still ends the run, unlike an old
    // start or touch, which is ignored. So `endedAt` may lie before `lastEventAt`, and code that
    // reads both can't rely on their order.
    EXPECT_EQ(first.disposition, AgentRunTerminalDisposition::Updated);
    ASSERT_TRUE(first.run);
    EXPECT_EQ(first.run->id, run.id);
    EXPECT_EQ(first.run->state, AgentRunState::Terminal);
    EXPECT_EQ(first.run->outcome, AgentRunOutcome::Failed);
    EXPECT_EQ(first.run->endedAt, at(50));
    EXPECT_EQ(first.run->lastEventAt, at(100));
    // Ending the run is also what makes its reminder pending; a start leaves it at None.
    EXPECT_EQ(first.run->reminderState, AgentRunReminderState::Pending);
    EXPECT_EQ(persistence_->singleSaves, QList<AgentRun>{*first.run});

    // A second terminal event for the turn is a duplicate and keeps the first end.
    const auto second = end(turn_, AgentRunOutcome::Completed, 200);
    EXPECT_EQ(second.disposition, AgentRunTerminalDisposition::Duplicate);
    // The duplicate returns the run as it stands, so the caller sees Failed at 50 and not the
    // Completed at 200 that it sent. No second save follows either.
    EXPECT_EQ(second.run, first.run);
    EXPECT_EQ(store_->runs(), QList<AgentRun>{*first.run});
    EXPECT_EQ(persistence_->singleSaves.size(), 1);

    // A later terminal event moves the last event too.
    const AgentRun other = start(testHash(3), 300);
    const auto later = end(testHash(3), AgentRunOutcome::Cancelled, 400);
    EXPECT_EQ(later.run->lastEventAt, at(400));
    EXPECT_EQ(later.run->id, other.id);
}

TEST_F(AgentRunStoreTest, TerminalEventWithoutTurnPrefersTheRunningRun)
{
    const AgentRun ended = start(std::nullopt, 0);
    end(std::nullopt, AgentRunOutcome::Completed, 10);
    // With only an ended run of the session, a further end is a duplicate.
    EXPECT_EQ(end(std::nullopt, AgentRunOutcome::Failed, 15).disposition,
              AgentRunTerminalDisposition::Duplicate);

    const AgentRun running = start(std::nullopt, 20);
    ASSERT_NE(running.id, ended.id);
    const auto result = end(std::nullopt, AgentRunOutcome::Cancelled, 30);
    EXPECT_EQ(result.disposition, AgentRunTerminalDisposition::Updated);
    EXPECT_EQ(result.run->id, running.id);
    // The ended run keeps Completed: the Cancelled at 30 went to the running run, although both
    // match the same session without a turn.
    EXPECT_EQ(store_->run(ended.taskID)->outcome, AgentRunOutcome::Completed);
}

TEST_F(AgentRunStoreTest, CountsTerminalEventsThatMatchNoRun)
{
    start(turn_, 0);
    const QList<AgentRun> before = store_->runs();
    int notifications = 0;
    QObject::connect(store_.get(), &AgentRunStore::orphanTerminalEventsChanged, [&] { ++notifications; });
    persistence_->singleSaves.clear();

    // The session has a running run, but for another turn. A terminal event that names a turn must
    // not end a run of a different one.
    const auto result = end(testHash(5), AgentRunOutcome::Completed, 10);
    EXPECT_EQ(result.disposition, AgentRunTerminalDisposition::Orphaned);
    EXPECT_FALSE(result.run);
    end(std::nullopt, AgentRunOutcome::Failed, 20); // no run without turn either
    EXPECT_EQ(store_->orphanTerminalEventCount(), 2);
    // Just the latest orphan is kept, while the count goes on: after the events at 10 and 20 the
    // count is 2 and the details are those of the one at 20.
    EXPECT_EQ(store_->lastOrphanTerminalEvent(),
              (AgentOrphanTerminalEvent{AgentProvider::ClaudeCode, AgentRunOutcome::Failed, at(20)}));
    EXPECT_EQ(notifications, 2);
    // Orphans leave the runs alone and cause no save; they are announced through a signal of their
    // own.
    EXPECT_EQ(store_->runs(), before);
    EXPECT_TRUE(persistence_->singleSaves.isEmpty());
}

TEST_F(AgentRunStoreTest, TouchMovesOnlyForwardAndOnlyRunningRuns)
{
    const AgentRun run = start(turn_, 100, AgentProvider::ClaudeCode, 1);
    persistence_->singleSaves.clear();

    // Both touches offer process id 2 while the run holds 1. Equality with the original run shows
    // that a touch that is not strictly later drops the process id along with the date.
    EXPECT_EQ(store_->touchRun(run.id, at(50), 2), run);  // older: unchanged
    EXPECT_EQ(store_->touchRun(run.id, at(100), 2), run); // same instant: unchanged
    EXPECT_TRUE(persistence_->singleSaves.isEmpty());

    const auto moved = store_->touchRun(run.id, at(150), std::nullopt);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->lastEventAt, at(150));
    EXPECT_EQ(moved->originProcessID, 1); // no process id given: kept
    EXPECT_EQ(persistence_->singleSaves.size(), 1);

    // An unknown id gives an empty result, unlike a touch that is too old, which returns the
    // unchanged run.
    EXPECT_FALSE(store_->touchRun(QUuid::createUuid(), at(200), 3));
    end(turn_, AgentRunOutcome::Completed, 160);
    // At 200 the touch is later than the end at 160, so it is the ended state that turns it away.
    EXPECT_FALSE(store_->touchRun(run.id, at(200), 3));
}

TEST_F(AgentRunStoreTest, SetsReminderStateAndUserOverride)
{
    const AgentRun run = start(turn_, 0);
    end(turn_, AgentRunOutcome::Completed, 10);
    persistence_->singleSaves.clear();

    // The end at 10 had set the reminder to Pending; this moves it on by run id.
    const auto reminded = store_->updateReminderState(run.id, AgentRunReminderState::Delivered);
    ASSERT_TRUE(reminded);
    EXPECT_EQ(reminded->reminderState, AgentRunReminderState::Delivered);
    // Setting the same value again still writes.
    store_->updateReminderState(run.id, AgentRunReminderState::Delivered);
    EXPECT_EQ(persistence_->singleSaves.size(), 2);

    const auto overridden = store_->recordUserOverride(run.taskID, AgentRunUserOverride::Reopened);
    ASSERT_TRUE(overridden);
    // Built from the run as it was after the reminder update, with one field changed, so the
    // comparison would catch an override that also touched the reminder, the outcome or the dates.
    AgentRun expected = *reminded;
    expected.userOverride = AgentRunUserOverride::Reopened;
    EXPECT_EQ(*overridden, expected); // nothing else changes
    EXPECT_EQ(store_->run(run.taskID), expected);

    const QList<AgentRun> before = store_->runs();
    EXPECT_FALSE(store_->updateReminderState(QUuid::createUuid(), AgentRunReminderState::Unread));
    EXPECT_FALSE(store_->recordUserOverride(run.id, AgentRunUserOverride::Deleted)); // a run id is no task id
    EXPECT_EQ(store_->runs(), before);
    // Two reminder updates and one override make three saves; the two calls with unknown ids added
    // none.
    EXPECT_EQ(persistence_->singleSaves.size(), 3);
}

TEST_F(AgentRunStoreTest, MarksUnreadRemindersReadInOneSave)
{
    const AgentRun a = start(testHash(3), 0);
    const AgentRun b = start(testHash(4), 1);
    const AgentRun c = start(testHash(5), 2);
    publications_ = 0;
    // All three runs still have the reminder state None, so there is nothing to mark, and the call
    // must neither publish nor save an empty batch.
    store_->markUnreadRemindersRead();
    EXPECT_EQ(publications_, 0);
    EXPECT_TRUE(persistence_->batchSaves.isEmpty());

    store_->updateReminderState(a.id, AgentRunReminderState::Unread);
    store_->updateReminderState(b.id, AgentRunReminderState::Delivered);
    store_->updateReminderState(c.id, AgentRunReminderState::Unread);
    publications_ = 0;
    store_->markUnreadRemindersRead();
    // Two runs change but listeners hear of it once, with both changes in place.
    EXPECT_EQ(publications_, 1);
    ASSERT_EQ(persistence_->batchSaves.size(), 1);
    const QList<AgentRun> saved = persistence_->batchSaves.first();
    ASSERT_EQ(saved.size(), 2);
    // The batch holds just the changed runs, in the order they were started: `a` and `c`, without
    // the delivered `b` between them.
    EXPECT_EQ(saved[0].id, a.id);
    EXPECT_EQ(saved[1].id, c.id);
    for (const AgentRun& run : store_->runs()) {
        EXPECT_NE(run.reminderState, AgentRunReminderState::Unread);
    }
    EXPECT_EQ(store_->run(b.taskID)->reminderState, AgentRunReminderState::Delivered);
}

// Oldest start first, and equal starts in the order they were recorded. `late` is recorded first
// but starts at 50, so it has to move behind the two that start at 10. `ended` starts at 0 and
// would lead the active list if it were let in.
TEST_F(AgentRunStoreTest, OrdersActiveAndReminderRunsStably)
{
    const AgentRun late = start(testHash(3), 50);
    const AgentRun tiedFirst = start(testHash(4), 10);
    const AgentRun tiedSecond = start(testHash(5), 10);
    const AgentRun ended = start(testHash(6), 0);
    store_->recordRunTerminal(AgentProvider::ClaudeCode, session_, testHash(6), AgentRunOutcome::Lost,
                              at(60));

    QList<QUuid> active;
    for (const AgentRun& run : store_->activeRuns()) {
        active.append(run.id);
    }
    EXPECT_EQ(active, (QList<QUuid>{tiedFirst.id, tiedSecond.id, late.id}));

    // The updates run in recording order, with `late` first, so a list ordered by when the
    // reminder was set would fail below.
    for (const AgentRun& run : {late, tiedFirst, tiedSecond}) {
        store_->updateReminderState(run.id, AgentRunReminderState::Unread);
    }
    store_->touchRun(late.id, at(55), std::nullopt);
    QList<QUuid> unread;
    for (const AgentRun& run : store_->reminderRuns(AgentRunReminderState::Unread)) {
        unread.append(run.id);
    }
    EXPECT_EQ(unread, (QList<QUuid>{tiedFirst.id, tiedSecond.id, late.id}));
    // The pending run is the one that ended as Lost: this outcome asks for a reminder as well,
    // with no call to updateReminderState().
    EXPECT_EQ(store_->reminderRuns(AgentRunReminderState::Pending).size(), 1);
    EXPECT_EQ(store_->reminderRuns(AgentRunReminderState::Pending).first().id, ended.id);
}

// The store over the real database file: every change is on disk at once, and a store
// built over the reopened file holds the same runs, oldest start first.
TEST(AgentRunStoreDatabaseTest, KeepsEveryChangeAcrossRestarts)
{
    // Must come before the path is asked for, so that the default location falls inside the
    // temporary home.
    const vellomark::test::ScopedHome home;
    const QString path = vellomark::CoreDataLocalStore::defaultStorePath();
    // Fatal on purpose: it stops the test before a store is opened at a path outside the temporary
    // home, where the test would write to real data.
    ASSERT_TRUE(path.startsWith(home.path()));
    const auto defaults =
        std::make_shared<vellomark::UserDefaults>(vellomark::UserDefaults::standardFilePath());
    const auto open = [&] { return std::make_shared<vellomark::CoreDataLocalStore>(path, false, defaults); };
    const QString session = testHash(1);

    QList<AgentRun> expected;
    {
        // The inner block limits the store's life: it is destroyed before the file is opened
        // again, so the second store has to read its runs from disk.
        AgentRunStore store(open());
        const auto started = [&](const QString& turn, int seconds) {
            return store
                .recordRunStart(AgentProvider::Cursor, session, turn, QStringLiteral("ws"), std::nullopt, 12,
                                at(seconds))
                .run;
        };
        const AgentRun late = started(testHash(2), 50);
        const AgentRun early = started(testHash(3), 10);
        const AgentRun unread = started(testHash(4), 20);
        store.recordRunTerminal(AgentProvider::Cursor, session, testHash(2), AgentRunOutcome::Failed, at(60));
        store.recordRunTerminal(AgentProvider::Cursor, session, testHash(4), AgentRunOutcome::Completed,
                                at(70));
        // Follows the terminal event, which would otherwise set the reminder to Pending again and
        // leave markUnreadRemindersRead() nothing to mark.
        store.updateReminderState(unread.id, AgentRunReminderState::Unread);
        store.recordUserOverride(early.taskID, AgentRunUserOverride::Deleted);
        store.touchRun(early.id, at(30), 99);
        store.markUnreadRemindersRead();
        // Recorded as late, early, unread but expected by start: 10, 20, 50. The runs are fetched
        // again because the copies returned at the start lack the later changes, such as the last
        // event at 30 and process id 99 of `early`.
        expected = {*store.run(early.taskID), *store.run(unread.taskID), *store.run(late.taskID)};
        // Marking as read sets the state back to None. Checked here so that the comparison after
        // reopening covers a change that went through the batch save.
        ASSERT_EQ(expected[1].reminderState, AgentRunReminderState::None);
    }
    AgentRunStore reopened(open());
    EXPECT_EQ(reopened.runs(), expected);
}
