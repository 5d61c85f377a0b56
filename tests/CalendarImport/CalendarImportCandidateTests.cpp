/*
 * Checks how calendar events and reminders become import candidates: the key that recognises an
 * item again, the cleaned title, the times and the order of a list. Each test builds items with
 * the shared helpers, converts them and compares the resulting values, so no store or window is
 * involved. A key joins the kind, an identifier and the start in whole seconds, with a hash in
 * place of a missing identifier. An item lacking a usable title or time yields no candidate.
 */
#include "CalendarImportTestSupport.h"
#include "Core/TextMetrics.h"
#include "Core/TodoTask.h"

#include <gtest/gtest.h>

using namespace vellomark;
using namespace vellomark::test;

namespace {

TEST(CalendarImportCandidateTest, KeysCarryTheIdentifierAndTheRoundedSeconds)
{
    struct Case {
        qint64 ms;
        qint64 seconds;
    };
    // Halves round away from zero on both sides of the epoch: 2500 ms gives 3 and -2500 ms gives
    // -3, while -2499 ms gives -2. A change in rounding would change the keys of items already
    // remembered.
    for (const Case& c : {Case{0, 0}, Case{1499, 1}, Case{1500, 2}, Case{2500, 3}, Case{-2500, -3},
                          Case{-2499, -2}, Case{-86400000, -86400}}) {
        EXPECT_EQ(
            CalendarImportCandidate::roundedSeconds(QDateTime::fromMSecsSinceEpoch(c.ms, QTimeZone::utc())),
            c.seconds)
            << c.ms;
    }
    // Half a second past 1773129600, so the key must end in the rounded 1773129601; cutting off
    // the milliseconds would give a different key.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1773129600500, QTimeZone::utc());
    EXPECT_EQ(CalendarImportCandidate::fromEvent(event(QStringLiteral("uid-1"), QStringLiteral("A"), start))
                  ->sourceKey,
              QStringLiteral("calendar:uid-1:1773129601"));
    CalendarEvent second = event(QString(), QStringLiteral("A"), start);
    // Takes the place of the empty identifier in the key, so the hash is needed only when both are
    // missing.
    second.eventIdentifier = QStringLiteral("event-2");
    EXPECT_EQ(CalendarImportCandidate::fromEvent(second)->sourceKey,
              QStringLiteral("calendar:event-2:1773129601"));
    // A due date without a time counts from midnight in the given zone. Here that is the day
    // before the epoch in UTC, hence -86400.
    const auto due = CalendarImportCandidate::fromReminder(
        reminder(QStringLiteral("r-1"), QStringLiteral("B"), {QDate(1969, 12, 31), std::nullopt}),
        QTimeZone::utc());
    EXPECT_EQ(due->sourceKey, QStringLiteral("reminder:r-1:-86400"));
}

TEST(CalendarImportCandidateTest, AnItemWithoutIdentifierKeepsTheSameKeyAtEveryFetch)
{
    // With no identifier the key is built from the content, so the same item must give the same
    // key each time, and a change of title or of calendar must give another.
    CalendarEvent anonymous = event(QString(), QStringLiteral("Lunch"), at(11));
    const QString key = CalendarImportCandidate::fromEvent(anonymous)->sourceKey;
    EXPECT_TRUE(key.startsWith(QStringLiteral("calendar:sha256-"))) << key.toStdString();
    EXPECT_EQ(CalendarImportCandidate::fromEvent(anonymous)->sourceKey, key);
    anonymous.title = QStringLiteral("Dinner");
    EXPECT_NE(CalendarImportCandidate::fromEvent(anonymous)->sourceKey, key);
    // The title is put back first, so the calendar's name is the only difference from the first
    // key.
    anonymous.title = QStringLiteral("Lunch");
    anonymous.calendarTitle = QStringLiteral("Work");
    EXPECT_NE(CalendarImportCandidate::fromEvent(anonymous)->sourceKey, key);
    const auto reminderKey = CalendarImportCandidate::fromReminder(
        reminder(QString(), QStringLiteral("Lunch"), {QDate(2026, 3, 10), at(11)}), kCalendarZone);
    EXPECT_TRUE(reminderKey->sourceKey.startsWith(QStringLiteral("reminder:sha256-")));
}

TEST(CalendarImportCandidateTest, ItemsWithoutTitleOrTimeGiveNoCandidateAndTitlesAreTrimmed)
{
    EXPECT_FALSE(
        CalendarImportCandidate::fromEvent(event(QStringLiteral("x"), QStringLiteral(" \n\t "), at(9))));
    CalendarEvent noStart = event(QStringLiteral("x"), QStringLiteral("A"), at(9));
    noStart.startDate.reset();
    EXPECT_FALSE(CalendarImportCandidate::fromEvent(noStart));
    CalendarReminder noDue = reminder(QStringLiteral("r"), QStringLiteral("A"), {});
    noDue.dueDate.reset();
    EXPECT_FALSE(CalendarImportCandidate::fromReminder(noDue, kCalendarZone));
    // An invalid date is treated like a missing one, although the reminder does hold a due value.
    EXPECT_FALSE(CalendarImportCandidate::fromReminder(
        reminder(QStringLiteral("r"), QStringLiteral("A"), {QDate(), std::nullopt}), kCalendarZone));

    const auto candidate =
        CalendarImportCandidate::fromEvent(event(QStringLiteral("x"), QStringLiteral("  Plan \n"), at(9)));
    EXPECT_EQ(candidate->eventTitle, QStringLiteral("Plan"));
    EXPECT_EQ(candidate->taskTitle, QStringLiteral("Plan"));
    EXPECT_EQ(candidate->endsAt, at(10));
    // Bidirectional controls stay in the title as the calendar wrote it; the views isolate it.
    const QString overridden = QStringLiteral("Pay \u202Eecnarusni");
    EXPECT_EQ(CalendarImportCandidate::fromEvent(event(QStringLiteral("y"), overridden, at(9)))->taskTitle,
              overridden);
    // A task's title is cut to the task title's length, never inside a character.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QString huge;
    for (int i = 0; i < 100; ++i) {
        huge += family;
    }
    // Makes the title far longer than the limit. As the shortened title must end with a whole
    // family, the cut has to fall within the hundred families, before the first x.
    huge += QString(2'000'000, QLatin1Char('x'));
    const auto long_ = CalendarImportCandidate::fromEvent(event(QStringLiteral("x"), huge, at(9)));
    EXPECT_EQ(graphemeCount(long_->taskTitle), kTodoTaskTitleMaximum);
    EXPECT_TRUE(long_->taskTitle.endsWith(family));
    const auto dayOnly = CalendarImportCandidate::fromReminder(
        reminder(QStringLiteral("r"), QStringLiteral("Rent"), {QDate(2026, 3, 10), std::nullopt}),
        kCalendarZone);
    EXPECT_TRUE(dayOnly->isAllDay);
    // Berlin is one hour ahead of UTC on this date, so midnight on 10 March is 23:00 UTC on 9
    // March.
    EXPECT_EQ(dayOnly->startsAt, at(23, 0, 9)); // midnight in Berlin
    EXPECT_FALSE(dayOnly->endsAt.has_value());
}

TEST(CalendarImportCandidateTest, OrderIsByStartThenTitleIgnoringCaseAndStableOtherwise)
{
    // Added in the order 1, 2, 3, 4. Items 2 and 3 start at nine with titles equal but for case,
    // so they keep their order; at ten, "Alpha" (4) goes before "beta" (1). The result is 2, 3, 4,
    // 1.
    QList<CalendarImportCandidate> list;
    list.append(
        *CalendarImportCandidate::fromEvent(event(QStringLiteral("1"), QStringLiteral("beta"), at(10))));
    list.append(
        *CalendarImportCandidate::fromEvent(event(QStringLiteral("2"), QStringLiteral("Same"), at(9))));
    list.append(*CalendarImportCandidate::fromReminder(
        reminder(QStringLiteral("3"), QStringLiteral("same"), {QDate(2026, 3, 10), at(9)}), kCalendarZone));
    list.append(
        *CalendarImportCandidate::fromEvent(event(QStringLiteral("4"), QStringLiteral("Alpha"), at(10))));
    CalendarImportCandidate::sort(list);
    QStringList keys;
    for (const auto& candidate : list) {
        // Takes the middle part of the key, so "calendar:2:…" becomes "2".
        keys.append(candidate.sourceKey.section(QLatin1Char(':'), 1, 1));
    }
    EXPECT_EQ(keys, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                 QStringLiteral("1")}));
}

} // namespace
