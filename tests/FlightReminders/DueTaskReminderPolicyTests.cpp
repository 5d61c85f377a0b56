/*
 * Checks the rules that decide which reminders a task gets, when they fall due and under which key
 * they are remembered. The tests follow a reminder from the candidates of a single task, through
 * its key, to the ordered list of those due now and the time of the next one. The policy functions
 * are called with all their input, including the current time and a predicate that tells which
 * keys were already shown, so no clock or stored history is needed here. The fixed times build on
 * a due time of 10:00 in most tests, which makes the minutes easy to compare.
 */
#include "Core/JsonCoding.h"
#include "FlightReminders/Core/DueTaskReminderPolicy.h"
#include "FlightReminders/FlightReminderTestSupport.h"

#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using test::dueTask;
using test::flightTime;
using Phase = DueTaskReminderPhase;
using Lead = FlightReminderLeadTime;

// The part of a candidate that the first table compares. The task itself is left out, as a row
// passes in just one.
struct Expected {
    Phase phase;
    QDateTime at;
};

// Keeps the order of the candidates, so a row also fixes that the lead comes before the deadline.
std::vector<Expected> triggersOf(const QList<DueTaskReminderCandidate>& candidates)
{
    std::vector<Expected> result;
    for (const auto& candidate : candidates) {
        result.push_back({candidate.phase, candidate.triggerAt});
    }
    return result;
}

// Comparing two vectors needs this for their elements. It has to stay in the namespace of
// `Expected`, where argument-dependent lookup finds it from inside the library templates.
bool operator==(const Expected& a, const Expected& b)
{
    return a.phase == b.phase && a.at == b.at;
}

// GoogleTest finds this by the same lookup and uses it in failure messages; otherwise it would
// print the bytes of the struct. Qt::ISODate leaves out milliseconds, so times less than a second
// apart can look alike.
void PrintTo(const Expected& value, std::ostream* out)
{
    *out << toRaw(value.phase).toStdString() << "@" << value.at.toString(Qt::ISODate).toStdString();
}

TEST(DueTaskReminderPolicyTest, CandidatesByTaskStateAndSettings)
{
    const QDateTime due = flightTime(10, 0);
    // The lead falls at the due time minus the lead time, provided the last change of the task,
    // the later of `createdAt` and `updatedAt`, is not after that moment. Due at 10:00 with ten
    // minutes gives 9:50: a change at 9:50 keeps the lead, one at 9:55 loses it. With six hours
    // the lead would fall at 4:00, before the creation at 8:00, so only the deadline remains.
    const struct {
        const char* name;
        TodoTask task;
        Lead lead;
        // Decides what becomes of a lead whose moment had passed at the last change. With the
        // deadline reminder on, that one covers the due time and the lead is dropped; with it off,
        // the lead moves to the due time, so that a task created at 9:55 is still reminded at
        // 10:00.
        bool deadlineEnabled;
        // Empty when the task gets no reminder: it is done, archived, deleted or undated, or its
        // last change is not before the due time. A change exactly at the due time already counts
        // as too late.
        std::vector<Expected> expected;
    } cases[] = {
        {"created well before: lead and deadline",
         dueTask(QStringLiteral("a"), due, flightTime(9, 0)),
         Lead::TenMinutes,
         true,
         {{Phase::Lead, flightTime(9, 50)}, {Phase::Deadline, due}}},
        {"one hour lead",
         dueTask(QStringLiteral("a"), due, flightTime(8, 0)),
         Lead::OneHour,
         true,
         {{Phase::Lead, flightTime(9, 0)}, {Phase::Deadline, due}}},
        {"six hours lead, created inside it",
         dueTask(QStringLiteral("a"), due, flightTime(8, 0)),
         Lead::SixHours,
         true,
         {{Phase::Deadline, due}}},
        {"created inside the lead window, deadline on: deadline only",
         dueTask(QStringLiteral("a"), due, flightTime(9, 55)),
         Lead::TenMinutes,
         true,
         {{Phase::Deadline, due}}},
        {"created inside the lead window, deadline off: lead at the due time",
         dueTask(QStringLiteral("a"), due, flightTime(9, 55)),
         Lead::TenMinutes,
         false,
         {{Phase::Lead, due}}},
        {"last change exactly at the lead trigger",
         dueTask(QStringLiteral("a"), due, flightTime(9, 50)),
         Lead::TenMinutes,
         true,
         {{Phase::Lead, flightTime(9, 50)}, {Phase::Deadline, due}}},
        {"changed at the due time, deadline on: nothing",
         dueTask(QStringLiteral("a"), due, due),
         Lead::TenMinutes,
         true,
         {}},
        {"changed at the due time, deadline off: nothing",
         dueTask(QStringLiteral("a"), due, due),
         Lead::TenMinutes,
         false,
         {}},
        {"edited after its due time",
         dueTask(QStringLiteral("a"), due, flightTime(8, 0),
                 [](TodoTask& t) { t.updatedAt = flightTime(10, 5); }),
         Lead::TenMinutes,
         true,
         {}},
        {"updatedAt earlier than createdAt: the later counts",
         dueTask(QStringLiteral("a"), due, flightTime(9, 55),
                 [](TodoTask& t) { t.updatedAt = flightTime(7, 0); }),
         Lead::TenMinutes,
         true,
         {{Phase::Deadline, due}}},
        {"snoozed and doing tasks count",
         dueTask(QStringLiteral("a"), due, flightTime(9, 0),
                 [](TodoTask& t) { t.status = TodoTaskStatus::Snoozed; }),
         Lead::TenMinutes,
         false,
         {{Phase::Lead, flightTime(9, 50)}}},
        {"done",
         dueTask(QStringLiteral("a"), due, flightTime(9, 0),
                 [](TodoTask& t) { t.status = TodoTaskStatus::Done; }),
         Lead::TenMinutes,
         true,
         {}},
        {"archived",
         dueTask(QStringLiteral("a"), due, flightTime(9, 0),
                 [](TodoTask& t) { t.status = TodoTaskStatus::Archived; }),
         Lead::TenMinutes,
         true,
         {}},
        {"deleted",
         dueTask(QStringLiteral("a"), due, flightTime(9, 0),
                 [](TodoTask& t) { t.deletedAt = flightTime(9, 1); }),
         Lead::TenMinutes,
         true,
         {}},
        {"no due time",
         dueTask(QStringLiteral("a"), std::nullopt, flightTime(9, 0)),
         Lead::TenMinutes,
         true,
         {}},
    };
    for (const auto& entry : cases) {
        // The whole list is compared, so a surplus candidate fails the row just as a missing one
        // does.
        EXPECT_EQ(triggersOf(DueTaskReminderPolicy::reminderCandidates(entry.task, entry.lead,
                                                                       entry.deadlineEnabled)),
                  entry.expected)
            << entry.name;
    }
}

TEST(DueTaskReminderPolicyTest, KeysNameTheTaskTheWholeDueSecondAndTheLead)
{
    // Parsed from the form with braces, while the expected keys carry the identifier in capitals
    // and without braces.
    const QUuid id = QUuid::fromString(QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"));
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    const struct {
        // The key holds whole seconds, rounded to the nearest, with halves going away from zero.
        // 100'500 ms becomes 101 and 100'499 ms becomes 100; below zero, -100'500 ms becomes -101
        // and -100'499 ms becomes -100. Cutting off or rounding half up would fail one of these
        // rows.
        qint64 dueMilliseconds;
        Lead lead;
        Phase phase;
        QString key;
    } cases[] = {
        {100'500, Lead::TenMinutes, Phase::Lead,
         QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D|101|tenMinutes|lead")},
        {100'499, Lead::SixHours, Phase::Lead,
         QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D|100|sixHours|lead")},
        {-100'500, Lead::OneHour, Phase::Deadline,
         QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D|-101|deadline")},
        {-100'499, Lead::OneHour, Phase::Deadline,
         QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D|-100|deadline")},
        {1'772'445'600'000, Lead::ThirtyMinutes, Phase::Lead,
         QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D|1772445600|thirtyMinutes|lead")},
    };
    for (const auto& entry : cases) {
        // In the rows with a negative due time the task is created after it is due. It would get
        // no reminder, but its key is still formed, since the key does not depend on the creation
        // time.
        TodoTask task = dueTask(QStringLiteral("a"), epoch.addMSecs(entry.dueMilliseconds), epoch);
        task.id = id;
        EXPECT_EQ(DueTaskReminderPolicy::reminderKey(task, entry.lead, entry.phase), entry.key);
        // The way back: the identifier must be recoverable from the key alone, as the history has
        // nothing else to tell which task an entry belongs to.
        EXPECT_EQ(DueTaskReminderPolicy::taskID(entry.key), id);
    }
    for (int i = 0; i < 50; ++i) {
        // The key must begin with exactly what `uuidText` returns, followed by the bar, because
        // other code builds and reads keys on that assumption.
        const TodoTask any = dueTask(QStringLiteral("a"), epoch, epoch);
        EXPECT_TRUE(DueTaskReminderPolicy::reminderKey(any, Lead::TenMinutes, Phase::Deadline)
                        ->startsWith(uuidText(any.id) + QLatin1Char('|')));
    }
    // Without a due time there is no second to put in the key, so the result is empty rather than
    // a key with a gap.
    TodoTask undated = dueTask(QStringLiteral("a"), std::nullopt, epoch);
    EXPECT_EQ(DueTaskReminderPolicy::reminderKey(undated, Lead::TenMinutes, Phase::Lead), std::nullopt);

    // New keys for a due time moved by three seconds and for another lead; the deadline key
    // does not depend on the lead.
    TodoTask task = dueTask(QStringLiteral("a"), flightTime(10, 0), flightTime(9, 0));
    TodoTask moved = task;
    // Three seconds are enough to change the whole second in the key. A task that is moved is
    // therefore reminded again, even if the reminder for its old due time was shown.
    moved.dueAt = task.dueAt->addSecs(3);
    EXPECT_NE(DueTaskReminderPolicy::reminderKey(task, Lead::TenMinutes, Phase::Lead),
              DueTaskReminderPolicy::reminderKey(moved, Lead::TenMinutes, Phase::Lead));
    EXPECT_NE(DueTaskReminderPolicy::reminderKey(task, Lead::TenMinutes, Phase::Lead),
              DueTaskReminderPolicy::reminderKey(task, Lead::OneHour, Phase::Lead));
    EXPECT_EQ(DueTaskReminderPolicy::reminderKey(task, Lead::TenMinutes, Phase::Deadline),
              DueTaskReminderPolicy::reminderKey(task, Lead::OneHour, Phase::Deadline));

    // The same instant written in any zone gives the same key.
    TodoTask zoned = task;
    // toTimeZone changes how the instant is written, not the instant itself, and the key counts
    // seconds from the epoch in UTC.
    zoned.dueAt = task.dueAt->toTimeZone(QTimeZone("America/New_York"));
    EXPECT_EQ(DueTaskReminderPolicy::reminderKey(zoned, Lead::TenMinutes, Phase::Lead),
              DueTaskReminderPolicy::reminderKey(task, Lead::TenMinutes, Phase::Lead));
}

TEST(DueTaskReminderPolicyTest, TaskIdentifierOfAKey)
{
    const QUuid id = QUuid::createUuid();
    // The identifier is the first part between bars that is not empty: leading bars are skipped,
    // and a key without bars is taken whole. Lower case is accepted, but braces are not, although
    // QUuid itself can parse them. A key that names no task gives an empty result.
    const struct {
        QString key;
        std::optional<QUuid> id;
    } cases[] = {
        {uuidText(id) + QStringLiteral("|1|deadline"), id},
        {QStringLiteral("||") + uuidText(id).toLower() + QStringLiteral("|1|deadline"), id},
        {uuidText(id), id},
        {QString(), std::nullopt},
        {QStringLiteral("|||"), std::nullopt},
        {QStringLiteral("not-a-uuid|1|deadline"), std::nullopt},
        {QStringLiteral("{") + uuidText(id) + QStringLiteral("}|1|deadline"), std::nullopt},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(DueTaskReminderPolicy::taskID(entry.key), entry.id) << entry.key.toStdString();
    }
}

TEST(DueTaskReminderPolicyTest, DueCandidatesAreTheUnshownOnesWhoseTimeHasComeBestFirst)
{
    const TodoTask task = dueTask(QStringLiteral("a"), flightTime(10, 0), flightTime(9, 0));
    const auto none = [](const QString&) { return false; };
    // Reduces the due candidates of the one task to their phases, so the cases below vary only in
    // the time, the deadline option and what was already shown.
    const auto phasesAt = [&](const QDateTime& now, bool deadlineEnabled,
                              const DueTaskReminderPolicy::HasReminded& reminded) {
        std::vector<Phase> phases;
        for (const auto& c :
             DueTaskReminderPolicy::dueCandidates({task}, Lead::TenMinutes, deadlineEnabled, now, reminded)) {
            phases.push_back(c.phase);
        }
        return phases;
    };
    // The trigger time itself counts as come: nothing is due at 9:49:59, the lead is due at 9:50.
    EXPECT_EQ(phasesAt(flightTime(9, 49, 59), true, none), std::vector<Phase>{});
    EXPECT_EQ(phasesAt(flightTime(9, 50), true, none), std::vector<Phase>{Phase::Lead});
    EXPECT_EQ(phasesAt(flightTime(10, 0, 30), true, none), std::vector<Phase>{Phase::Deadline})
        << "once the due time has come the deadline reminder replaces an unshown lead";
    // With deadline reminders off nothing replaces the lead, so it stays due after 10:00.
    EXPECT_EQ(phasesAt(flightTime(10, 0, 30), false, none), std::vector<Phase>{Phase::Lead});
    EXPECT_EQ(phasesAt(flightTime(23, 0), false, none), std::vector<Phase>{Phase::Lead})
        << "however late: a reminder missed while the application was closed is still due";
    // The task has a due time, so the key exists and can be dereferenced.
    const QString leadKey = *DueTaskReminderPolicy::reminderKey(task, Lead::TenMinutes, Phase::Lead);
    // The lead was shown and the deadline is still five minutes away, so nothing is due at 9:55.
    EXPECT_EQ(phasesAt(flightTime(9, 55), true, [&](const QString& key) { return key == leadKey; }),
              std::vector<Phase>{});
}

// Candidates are ordered by trigger time, then due time, then priority from high to low, then
// creation time with the oldest first. Each later rule matters only where the earlier ones tie.
TEST(DueTaskReminderPolicyTest, OrderOfDueCandidates)
{
    const QDateTime now = flightTime(12, 0);
    // One-hour lead, deadline reminders off: `late` is reminded at 10:10, `early` (created
    // inside its lead window) at its due time 11:00, the four tasks due 11:30 at 10:30.
    const TodoTask late = dueTask(QStringLiteral("late"), flightTime(11, 10), flightTime(8, 0));
    // Its due time is before that of `late`, yet it comes last of all: its trigger at 11:00 is
    // later than 10:10 and 10:30, and the trigger is compared first.
    const TodoTask early = dueTask(QStringLiteral("early"), flightTime(11, 0), flightTime(10, 55));
    const TodoTask low = dueTask(QStringLiteral("low"), flightTime(11, 30), flightTime(8, 0),
                                 [](TodoTask& t) { t.priority = TodoTaskPriority::Low; });
    // Created last of the four tasks due at 11:30, so only its priority can put it ahead. `low` is
    // the opposite case: created first and still last of the four.
    const TodoTask high = dueTask(QStringLiteral("high"), flightTime(11, 30), flightTime(8, 30),
                                  [](TodoTask& t) { t.priority = TodoTaskPriority::High; });
    // Passed in before the older one, so the expected order cannot come from the order of the
    // input.
    const TodoTask mediumNewer =
        dueTask(QStringLiteral("medium newer"), flightTime(11, 30), flightTime(8, 20));
    const TodoTask mediumOlder =
        dueTask(QStringLiteral("medium older"), flightTime(11, 30), flightTime(8, 10));
    const auto all =
        DueTaskReminderPolicy::dueCandidates({late, early, low, high, mediumNewer, mediumOlder},
                                             Lead::OneHour, false, now, [](const QString&) { return false; });
    QStringList order;
    for (const auto& candidate : all) {
        order.append(candidate.task.title + QLatin1Char(':') + toRaw(candidate.phase));
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("late:lead"), QStringLiteral("high:lead"),
                                  QStringLiteral("medium older:lead"), QStringLiteral("medium newer:lead"),
                                  QStringLiteral("low:lead"), QStringLiteral("early:lead")}));

    // Both reminded at 11:10 (`b` at its due time, being created inside its lead window).
    const TodoTask a = dueTask(QStringLiteral("a"), flightTime(11, 20), flightTime(8, 0));
    // The lead of `a` falls at 11:20 - 10 min = 11:10. That of `b` would fall at 11:00, before its
    // creation at 11:05, so it moves to the due time, also 11:10. As `b` is passed in second, only
    // its due time can put it first.
    const TodoTask b = dueTask(QStringLiteral("b"), flightTime(11, 10), flightTime(11, 5));
    const auto sameMinute = DueTaskReminderPolicy::dueCandidates(
        {a, b}, Lead::TenMinutes, false, flightTime(11, 10), [](const QString&) { return false; });
    // Stops here if the size is wrong, as the next line indexes into the list.
    ASSERT_EQ(sameMinute.size(), 2);
    EXPECT_EQ(sameMinute[0].task.title, QStringLiteral("b")) << "equal triggers: the earlier due time first";
}

TEST(DueTaskReminderPolicyTest, NextTriggerSkipsShownAndReplacedReminders)
{
    const TodoTask task = dueTask(QStringLiteral("a"), flightTime(10, 0), flightTime(9, 0));
    const auto none = [](const QString&) { return false; };
    // Both reminders are still ahead at 9:00, and the earlier one is returned.
    EXPECT_EQ(DueTaskReminderPolicy::nextTriggerDate({task}, Lead::TenMinutes, true, flightTime(9, 0), none),
              flightTime(9, 50));
    const QString leadKey = *DueTaskReminderPolicy::reminderKey(task, Lead::TenMinutes, Phase::Lead);
    // Once the lead is marked as shown, the search goes on to the deadline.
    EXPECT_EQ(DueTaskReminderPolicy::nextTriggerDate({task}, Lead::TenMinutes, true, flightTime(9, 0),
                                                     [&](const QString& key) { return key == leadKey; }),
              flightTime(10, 0));
    // This predicate reports every key but the lead as shown. At 11:00 the lead is thus the only
    // unshown reminder, and it must not be offered as the next one.
    EXPECT_EQ(DueTaskReminderPolicy::nextTriggerDate({task}, Lead::TenMinutes, true, flightTime(11, 0),
                                                     [&](const QString& key) { return key != leadKey; }),
              std::nullopt)
        << "the lead is replaced once the due time has passed";
    EXPECT_EQ(DueTaskReminderPolicy::nextTriggerDate({}, Lead::TenMinutes, true, flightTime(9, 0), none),
              std::nullopt);
}

} // namespace
} // namespace vellomark
