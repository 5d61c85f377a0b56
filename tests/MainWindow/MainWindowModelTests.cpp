/*
 * Checks the rules behind the main window without opening a window: section names and titles, the
 * onboarding step sequence, the diagnostics report, and how history is split and dated. Most tests
 * compare a result with a table or a full literal, so a change in wording, order or a threshold
 * shows up as a mismatch. Where tasks and time matter, a TaskStore is filled with historyTask()
 * entries and tied to a FakeClock fixed at the reference time, which makes counts and elapsed
 * times exact.
 */
#include "Core/LocalSettingsStore.h"
#include "Core/TaskStore.h"
#include "MainWindow/Core/DiagnosticsReporter.h"
#include "MainWindow/Core/HistoryListing.h"
#include "MainWindow/Core/MainWindowSection.h"
#include "MainWindow/Core/OnboardingStep.h"
#include "MainWindowTestSupport.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using test::historyTask;

const AppCopy kEnglish{AppLanguage::English};
const AppCopy kChinese{AppLanguage::Chinese};

// Raw values must survive a round trip, because both directions are compared with the same
// literal. Titles depend on the language, raw values do not.
TEST(MainWindowSectionTest, RawValuesTitlesAndSidebarOrder)
{
    const struct {
        MainWindowSection section;
        const char* raw;
        const char* english;
        const char* chinese;
    } cases[] = {
        {MainWindowSection::today, "today", "Today Todo", "今日待办"},
        {MainWindowSection::capture, "capture", "Capture", "捕获"},
        {MainWindowSection::history, "history", "History", "历史记录"},
        {MainWindowSection::settings, "settings", "Settings", "设置"},
        {MainWindowSection::friendReminders, "friendReminders", "Friend Reminders", "好友提醒"},
        {MainWindowSection::diagnostics, "diagnostics", "Diagnostics", "诊断"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(toRaw(entry.section), QLatin1String(entry.raw));
        EXPECT_EQ(mainWindowSectionFromRaw(QLatin1String(entry.raw)), entry.section);
        EXPECT_EQ(title(entry.section, kEnglish), QString::fromUtf8(entry.english));
        EXPECT_EQ(title(entry.section, kChinese), QString::fromUtf8(entry.chinese));
    }
    // The lookup is case-sensitive: "today" is a section, "Today" is not, and an unknown value
    // gives nullopt rather than a default section.
    EXPECT_EQ(mainWindowSectionFromRaw(QStringLiteral("Today")), std::nullopt);
    // Of the six sections in the table, capture and diagnostics have titles but no sidebar entry.
    // The list comparison also fixes the order.
    EXPECT_EQ(sidebarItems(),
              (QList<MainWindowSection>{MainWindowSection::today, MainWindowSection::history,
                                        MainWindowSection::settings, MainWindowSection::friendReminders}));
}

TEST(OnboardingStepRulesTest, SequenceAndNeighbours)
{
    using enum OnboardingStep;
    // The flag only appends agents at the end; the first three steps stay the same, so a guide
    // already under way can grow without moving the user.
    const QList<OnboardingStep> three = AgentOnboardingPresentationPolicy::firstLaunchSteps(false);
    const QList<OnboardingStep> four = AgentOnboardingPresentationPolicy::firstLaunchSteps(true);
    EXPECT_EQ(three, (QList<OnboardingStep>{permission, capture, reminders}));
    EXPECT_EQ(four, (QList<OnboardingStep>{permission, capture, reminders, agents}));
    EXPECT_EQ(onboarding::nextStep(three, capture), reminders);
    // The same step has different neighbours in the two sequences: after reminders comes nothing
    // in `three`, but agents in `four`.
    EXPECT_EQ(onboarding::nextStep(three, reminders), std::nullopt);
    EXPECT_EQ(onboarding::nextStep(four, reminders), agents);
    EXPECT_EQ(onboarding::previousStep(four, agents), reminders);
    EXPECT_EQ(onboarding::previousStep(four, permission), std::nullopt);
    // A step missing from the sequence has neither neighbour.
    EXPECT_EQ(onboarding::nextStep(three, agents), std::nullopt);
    EXPECT_EQ(onboarding::previousStep(three, agents), std::nullopt);
}

TEST(OnboardingStepRulesTest, AgentStepState)
{
    using enum AgentOnboardingStepState;
    // The rows show which input wins. Enabled decides first, even with 0 snapshots. After that,
    // fewer than 3 snapshots means waiting, so {2, detected} still waits. From 3 on, the detected
    // flag chooses between the last two states.
    const struct {
        bool enabled;
        int snapshots;
        bool detected;
        AgentOnboardingStepState expected;
    } cases[] = {
        {true, 0, false, alreadyEnabled},       {false, 0, false, awaitingDetection},
        {false, 2, true, awaitingDetection},    {false, 3, true, providersDetected},
        {false, 3, false, noProvidersDetected},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(onboarding::agentStepState(entry.enabled, entry.snapshots, entry.detected), entry.expected)
            << entry.snapshots << entry.detected;
    }
    // A true second argument ends the wait even at 2 snapshots, and so does a count of 3 on its
    // own.
    EXPECT_TRUE(onboarding::isAwaitingDetection(2, false));
    EXPECT_FALSE(onboarding::isAwaitingDetection(2, true));
    EXPECT_FALSE(onboarding::isAwaitingDetection(3, false));
}

// The settings store opens the standard settings file, hence the isolated-home base instead of a
// plain gtest fixture.
class DiagnosticsReporterTest : public test::IsolatedHomeTest {
protected:
    test::FakeClock clock{test::mainWindowReferenceTime()};
    LocalSettingsStore settings{std::make_shared<UserDefaults>(UserDefaults::standardFilePath())};
};

TEST_F(DiagnosticsReporterTest, TextFormCountsEachTaskOnceAndHoldsNoTaskText)
{
    const QDateTime now = test::mainWindowReferenceTime();
    // Five tasks must give counts that add up to five: 3 open, 1 done, 1 deleted.
    TaskStore tasks(TodoTaskList{historyTask("secret plan A"), historyTask("secret plan B"),
                                 historyTask("open 3"),
                                 historyTask("done", [](TodoTask& t) { t.status = TodoTaskStatus::Done; }),
                                 historyTask("gone",
                                             [&](TodoTask& t) {
                                                 // This task is both Done and deleted. Deletion wins,
                                                 // so it adds to the deleted count and not to the
                                                 // done count.
                                                 t.status = TodoTaskStatus::Done;
                                                 t.deletedAt = now;
                                             })},
                    nullptr, {}, clock);
    // The flight line is checked against a value written here; the capture and island lines of the
    // first report show the store's defaults.
    settings.updateFlightRemindersEnabled(false);
    const DiagnosticsReporter reporter(clock);
    const DiagnosticsReport report = reporter.makeReport(tasks, settings, kEnglish);
    EXPECT_EQ(report.asText(),
              QStringLiteral("Open tasks: 3\nDone tasks: 1\nDeleted tasks: 1\nCapture: enabled\n"
                             "Flight reminders: disabled\nStatus island: Notch island\n"
                             "Privacy logging: metadata_keys_only\nLocal schema: v1"));
    // This already follows from the exact match above, but it keeps the privacy rule in force if
    // the expected text is edited later.
    EXPECT_FALSE(report.asText().contains(QStringLiteral("secret")));

    // The reporter reads the settings on each makeReport() call, so the same reporter shows the
    // new mode in its next report.
    settings.updateStatusIslandMode(StatusIslandMode::Hidden);
    const DiagnosticsReport chinese = reporter.makeReport(tasks, settings, kChinese);
    EXPECT_EQ(chinese.asText(),
              QString::fromUtf8("未完成任务: 3\n已完成任务: 1\n已删除任务: 1\n捕获: 已启用\n"
                                "飞行提醒: 已关闭\n状态岛: 隐藏\n隐私日志: 仅记录元数据键\n"
                                "本地 schema: v1"));
    QStringList symbols;
    for (const DiagnosticsItem& item : chinese.items) {
        symbols.append(item.systemImage);
    }
    // One symbol per report line, in the order of the lines: eight in all.
    EXPECT_EQ(symbols, (QStringList{"checklist", "checkmark.circle", "trash", "viewfinder", "airplane",
                                    "capsule", "lock.shield", "externaldrive"}));
}

TEST_F(DiagnosticsReporterTest, EmptyStoreAndFreshIdentities)
{
    TaskStore tasks(TodoTaskList{}, nullptr, {}, clock);
    const DiagnosticsReporter reporter(clock);
    const DiagnosticsReport first = reporter.makeReport(tasks, settings, kEnglish);
    const DiagnosticsReport second = reporter.makeReport(tasks, settings, kEnglish);
    // An assertion, because the next lines index into the list and would read past the end of a
    // shorter one.
    ASSERT_EQ(first.items.size(), 8);
    // An empty store still gets its three count lines, with "0" as the value.
    EXPECT_EQ(first.items[0].value, QStringLiteral("0"));
    EXPECT_EQ(first.items[1].value, QStringLiteral("0"));
    EXPECT_EQ(first.items[2].value, QStringLiteral("0"));
    EXPECT_EQ(first.asText(), second.asText());
    // Items from two reports differ even when their text is equal, so use asText() to ask whether
    // a report has changed.
    EXPECT_NE(first.items[0], second.items[0]);
}

TEST(HistoryListingTest, SplitsDoneAndDeletedAndCountsOpenTasks)
{
    test::FakeClock clock(test::mainWindowReferenceTime());
    const QDateTime now = test::mainWindowReferenceTime();
    // The two deleted tasks stand in the store with the older deletion first, so the expected
    // order below cannot come from insertion order.
    TaskStore tasks(
        TodoTaskList{historyTask("open"),
                     historyTask("snoozed", [](TodoTask& t) { t.status = TodoTaskStatus::Snoozed; }),
                     historyTask("done",
                                 [&](TodoTask& t) {
                                     t.status = TodoTaskStatus::Done;
                                     t.updatedAt = now.addSecs(-60);
                                 }),
                     historyTask("done then deleted",
                                 [&](TodoTask& t) {
                                     t.status = TodoTaskStatus::Done;
                                     t.deletedAt = now.addSecs(-30);
                                 }),
                     historyTask("deleted open", [&](TodoTask& t) { t.deletedAt = now.addSecs(-10); })},
        nullptr, {}, clock);
    // Open and snoozed tasks both count as open, which gives 2. "deleted open" has an open status,
    // but its deletedAt takes it out of that count.
    const HistoryListing listing = HistoryListing::of(tasks, now);
    ASSERT_EQ(listing.done.size(), 1);
    EXPECT_EQ(listing.done[0].title, QStringLiteral("done"));
    ASSERT_EQ(listing.deleted.size(), 2);
    // The latest deletion comes first: 10 seconds ago before 30 seconds ago.
    EXPECT_EQ(listing.deleted[0].title, QStringLiteral("deleted open"));
    EXPECT_EQ(listing.deleted[1].title, QStringLiteral("done then deleted"));
    // Open tasks, not the deleted section.
    EXPECT_EQ(listing.openCount, 2);
}

TEST(HistoryListingTest, RelativeElapsedText)
{
    const QDateTime now = test::mainWindowReferenceTime();
    // Units are rounded down: 125 s is 2 minutes with 5 s dropped, 15 days are 2 weeks, 400 days
    // are 1 year. The pair 59 and 60 fixes the first threshold, and -30, a time in the future,
    // reads as "just now" instead of a negative age.
    const struct {
        qint64 secondsAgo;
        const char* english;
        const char* chinese;
    } cases[] = {
        {-30, "just now", "刚刚"},
        {59, "just now", "刚刚"},
        {60, "1 minute ago", "1分钟前"},
        {125, "2 minutes ago", "2分钟前"},
        {3 * 3600, "3 hours ago", "3小时前"},
        {86400, "1 day ago", "1天前"},
        {15 * 86400, "2 weeks ago", "2周前"},
        {400 * 86400, "1 year ago", "1年前"},
    };
    for (const auto& entry : cases) {
        const QDateTime since = now.addSecs(-entry.secondsAgo);
        EXPECT_EQ(relativeElapsedText(since, now, kEnglish), QLatin1String(entry.english));
        // The Chinese literals need fromUtf8(); QLatin1String would turn each byte into a
        // character of its own.
        EXPECT_EQ(relativeElapsedText(since, now, kChinese), QString::fromUtf8(entry.chinese));
    }
}

} // namespace
} // namespace vellomark
