/*
 * Pins the exact colours, symbols, wording and sizes of the small controls on the Today page. Most
 * checks call static functions that turn a source, state or role plus a language into a look or a
 * colour, so they need no widget. Real widgets are built where the result depends on something
 * that changes: a run looked up in the store, a language switch, or a mouse click. Changing a
 * shade or a label in those views therefore means changing the matching number or string here.
 */
#include "UI/VellomarkTheme.h"
#include "Today/AgentRunPill.h"
#include "Today/CalendarSourceToolbar.h"
#include "Today/RowIconButton.h"
#include "Today/TaskDueSummary.h"
#include "Today/TaskMetaPill.h"
#include "Today/TaskPrioritySummary.h"
#include "Today/TaskSourcePill.h"
#include "Today/TaskSourceTabBar.h"
#include "Today/TaskSourceTabLayoutPolicy.h"
#include "TodayViewFixtures.h"
#include "UI/Colors.h"
#include "support/ColorAssertions.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace vellomark {
namespace {

using test::colorIs;
using test::sameColor;

// Fixed texts for the look functions, which take the language as an argument. Widgets that must
// follow a language switch get a ui::LanguageSource in their own test instead.
const AppCopy kEnglish{AppLanguage::English};
const AppCopy kChinese{AppLanguage::Chinese};

TEST(TaskSourcePillTest, SymbolTextAndColoursPerSource)
{
    // Symbol names are plain ASCII and are read as Latin-1 below, while the titles go through
    // fromUtf8 because the Chinese ones are multi-byte. The agent title is the same in both
    // languages.
    const struct {
        TodoTaskSource source;
        const char* symbol;
        const char* english;
        const char* chinese;
    } cases[] = {
        {TodoTaskSource::Manual, "square.and.pencil", "Self-created", "自建"},
        {TodoTaskSource::LocalCalendar, "calendar", "Local Calendar", "本机日历"},
        {TodoTaskSource::FriendReminder, "person.2.wave.2", "Friend Reminder", "好友提醒"},
        {TodoTaskSource::CodeAgent, "terminal", "Agent", "Agent"},
    };
    for (const auto& c : cases) {
        const TaskMetaPill::Look en = TaskSourcePill::look(c.source, kEnglish);
        const TaskMetaPill::Look zh = TaskSourcePill::look(c.source, kChinese);
        EXPECT_EQ(en.systemImage, QString::fromLatin1(c.symbol));
        EXPECT_EQ(en.text, QString::fromUtf8(c.english));
        // A source look carries no tooltip of its own, so toolTip() has to give back the visible
        // text.
        EXPECT_EQ(en.toolTip(), en.text);
        EXPECT_EQ(zh.text, QString::fromUtf8(c.chinese));
    }
    EXPECT_TRUE(sameColor(TaskSourcePill::look(TodoTaskSource::Manual, kEnglish).foreground,
                          VellomarkTheme::secondaryText()));
    // colorIs takes red, green, blue and opacity as fractions of one, so this is black at 5.5
    // percent.
    EXPECT_TRUE(colorIs(TaskSourcePill::look(TodoTaskSource::Manual, kEnglish).background, 0, 0, 0, 0.055));
    EXPECT_TRUE(colorIs(TaskSourcePill::look(TodoTaskSource::LocalCalendar, kEnglish).foreground, 0.13, 0.49,
                        0.82, 1));
    EXPECT_TRUE(colorIs(TaskSourcePill::look(TodoTaskSource::FriendReminder, kEnglish).background, 0.88, 0.97,
                        0.92, 1));
    EXPECT_TRUE(
        colorIs(TaskSourcePill::look(TodoTaskSource::CodeAgent, kEnglish).foreground, 0.45, 0.3, 0.84, 1));
}

TEST(TaskMetaPillTest, ToolTipFallsBackOnTheTextAndAMissingSymbolTakesNoSpace)
{
    // The tooltip is left empty here, which is what makes toolTip() fall back on the text.
    TaskMetaPill::Look plain{QStringLiteral("Running 0"), Qt::blue, Qt::white, {}, {}, 4, {}};
    TaskMetaPill::Look marked = plain;
    marked.systemImage = QStringLiteral("circle.fill");
    EXPECT_EQ(plain.toolTip(), QStringLiteral("Running 0"));
    // Both looks differ only in the symbol, so the text width cancels out and the 14 left over is
    // what a symbol adds. Comparing widths this way keeps the check independent of the installed
    // font.
    EXPECT_DOUBLE_EQ(TaskMetaPill::width(marked) - TaskMetaPill::width(plain), 14.0);
    TaskMetaPill pill(plain);
    EXPECT_EQ(pill.height(), 22);
}

TEST(AgentRunPillTest, ColoursDotAndFirstLinkedRun)
{
    test::TodayViewServices services;
    const AgentRun running = services.startRun(AgentProvider::Codex, 42);
    // The edits below touch only this copy. The store still holds the run as running, which the
    // pill built at the end of the test relies on.
    AgentRun run = running;
    EXPECT_TRUE(sameColor(AgentRunPill::foreground(run), VellomarkTheme::accent()));
    run.state = AgentRunState::Terminal;
    run.outcome = AgentRunOutcome::Completed;
    EXPECT_TRUE(colorIs(AgentRunPill::foreground(run), 0.12, 0.62, 0.34, 1));
    // An unread reminder changes the dot alone: the background stays the green of a completed run,
    // at a tenth of its opacity.
    run.reminderState = AgentRunReminderState::Unread;
    const TaskMetaPill::Look look = AgentRunPill::look(run, test::todayNow(), kEnglish);
    EXPECT_TRUE(sameColor(look.dot, VellomarkTheme::warning())) << "the dot keeps the warning colour";
    EXPECT_TRUE(colorIs(look.background, 0.12, 0.62, 0.34, 0.1));
    EXPECT_EQ(look.spacing, 5);
    // The state is still Terminal in this loop, so a finished run with no recorded outcome gets
    // the warning colour just like a failed, cancelled or lost one.
    for (const auto outcome :
         {std::optional(AgentRunOutcome::Failed), std::optional(AgentRunOutcome::Cancelled),
          std::optional(AgentRunOutcome::Lost), std::optional<AgentRunOutcome>()}) {
        run.outcome = outcome;
        EXPECT_TRUE(sameColor(AgentRunPill::foreground(run), VellomarkTheme::warning()));
    }

    // The pill finds its run through the task ID and measures the elapsed time up to the time
    // passed in. The run began 42 seconds before todayNow(), hence "42s", whatever the real clock
    // says.
    AgentRunPill pill(services.runs, services.language, running.taskID, test::todayNow());
    EXPECT_FALSE(pill.isHidden());
    EXPECT_EQ(pill.look().text, QString::fromUtf8("Codex · 42s"));
    EXPECT_EQ(pill.toolTip().contains(QStringLiteral("Codex")), true);
    // A fresh UUID matches no run in the store, so the same pill has to go from shown to hidden.
    pill.setTask(QUuid::createUuid(), test::todayNow());
    EXPECT_TRUE(pill.isHidden()) << "no linked run: nothing shown, no space taken";
}

TEST(TaskSummaryTest, PriorityAndDueColours)
{
    EXPECT_TRUE(colorIs(TaskPrioritySummary::color(TodoTaskPriority::High, false), 1.0, 0.3, 0.31, 1));
    EXPECT_TRUE(colorIs(TaskPrioritySummary::color(TodoTaskPriority::Medium, false), 1.0, 0.67, 0.06, 1));
    EXPECT_TRUE(colorIs(TaskPrioritySummary::color(TodoTaskPriority::Low, false), 0.25, 0.78, 0.2, 1));
    // The second argument set to true replaces the bright red of high priority with the theme's
    // danger colour.
    EXPECT_TRUE(
        sameColor(TaskPrioritySummary::color(TodoTaskPriority::High, true), VellomarkTheme::danger()));
    using S = TodoTaskDeadlineState;
    // A task that is due soon still looks like a scheduled or undated one; the colour and symbol
    // change only once it is overdue.
    for (const S state : {S::None, S::Scheduled, S::DueSoon}) {
        EXPECT_TRUE(sameColor(TaskDueSummary::color(state), VellomarkTheme::secondaryText()));
        EXPECT_EQ(TaskDueSummary::symbol(state), QStringLiteral("calendar"));
    }
    EXPECT_TRUE(sameColor(TaskDueSummary::color(S::Overdue), VellomarkTheme::danger()));
    EXPECT_EQ(TaskDueSummary::symbol(S::Overdue), QStringLiteral("exclamationmark.triangle.fill"));
}

TEST(RowIconButtonTest, HoverLooksPerRole)
{
    using Role = RowIconButton::Role;
    // The number after the role is the hover amount, from 0 at rest to 1 when fully hovered. A
    // destructive button is red even at rest and only gains opacity, from 0.88 to 1, while a plain
    // one changes from the secondary text colour to the accent.
    EXPECT_TRUE(colorIs(RowIconButton::foreground(Role::destructive, 1), 1.0, 0.3, 0.31, 1));
    EXPECT_TRUE(colorIs(RowIconButton::foreground(Role::destructive, 0), 1.0, 0.3, 0.31, 0.88));
    EXPECT_TRUE(colorIs(RowIconButton::background(Role::destructive, 1), 1.0, 0.3, 0.31, 0.1));
    // Only the opacity counts here, since a fully transparent background shows no colour.
    EXPECT_EQ(RowIconButton::background(Role::destructive, 0).alpha(), 0);
    EXPECT_TRUE(sameColor(RowIconButton::foreground(Role::none, 0), VellomarkTheme::secondaryText()));
    EXPECT_TRUE(sameColor(RowIconButton::foreground(Role::none, 1), VellomarkTheme::accent()));
    EXPECT_TRUE(
        sameColor(RowIconButton::background(Role::none, 1), ui::withOpacity(VellomarkTheme::accent(), 0.09)));

    // Declared before the button so that it outlives it. The title is a function of the language,
    // which lets the tooltip change after the switch without a new button.
    ui::LanguageSource language;
    RowIconButton button(
        QStringLiteral("trash"), [](const AppCopy& c) { return c.pick("Delete", "删除"); }, Role::destructive,
        language);
    EXPECT_TRUE(button.toolTip().contains(QStringLiteral("Delete")));
    language.setLanguage(AppLanguage::Chinese);
    EXPECT_TRUE(button.toolTip().contains(QString::fromUtf8("删除")));
}

TEST(TaskSourceTabLayoutPolicyTest, WidthsInBothLanguages)
{
    // The width is the measured title rounded up plus 16, but at least 70. A title of 54 gives
    // exactly 70, 54.01 rounds up to 55 and gives 71, and 80.2 becomes 81 and gives 97. A
    // measurement that is not a number falls back on 70.
    EXPECT_EQ(TaskSourceTabLayoutPolicy::widthForMeasuredTitle(30), 70);
    EXPECT_EQ(TaskSourceTabLayoutPolicy::widthForMeasuredTitle(54), 70);
    EXPECT_EQ(TaskSourceTabLayoutPolicy::widthForMeasuredTitle(54.01), 71);
    EXPECT_EQ(TaskSourceTabLayoutPolicy::widthForMeasuredTitle(80.2), 97);
    EXPECT_EQ(TaskSourceTabLayoutPolicy::widthForMeasuredTitle(std::nan("")), 70);

    ui::LanguageSource language;
    TaskSourceTabBar bar(language, TaskSourceTab::All, {});
    // One bar serves both languages, so its buttons must take new widths and tooltips when the
    // language changes, not just when they are built.
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        language.setLanguage(lang);
        for (const TaskSourceTab tab : kAllTaskSourceTabs) {
            const QString text = title(tab, AppCopy{lang});
            // Measured with the policy's own font, so the expected width follows the fonts of the
            // machine running the test.
            const qreal measured =
                QFontMetricsF(TaskSourceTabLayoutPolicy::titleFont()).horizontalAdvance(text);
            const int expected = static_cast<int>(std::max(70.0, std::ceil(measured) + 16));
            EXPECT_EQ(bar.button(tab)->width(), expected) << text.toStdString();
            EXPECT_TRUE(bar.button(tab)->toolTip().contains(text));
        }
    }
    // A long English title is wider than the minimum.
    EXPECT_GT(TaskSourceTabLayoutPolicy::width(QStringLiteral("Friend Reminder")), 70);
}

TEST(TaskSourceTabBarTest, ClickSelectsAndTellsTheOwner)
{
    ui::LanguageSource language;
    // Comes before the bar because the callback appends to it by reference.
    QList<TaskSourceTab> chosen;
    TaskSourceTabBar bar(language, TaskSourceTab::All, [&](TaskSourceTab tab) { chosen.append(tab); });
    bar.resize(700, 40);
    bar.show();
    QTest::mouseClick(bar.button(TaskSourceTab::Agent), Qt::LeftButton);
    EXPECT_EQ(bar.selectedTab(), TaskSourceTab::Agent);
    // Comparing the whole list also proves that one click reports exactly once and that building
    // the bar with a selected tab reports nothing.
    EXPECT_EQ(chosen, QList<TaskSourceTab>{TaskSourceTab::Agent});
    QTest::mouseClick(bar.button(TaskSourceTab::Agent), Qt::LeftButton);
    EXPECT_EQ(bar.selectedTab(), TaskSourceTab::Agent) << "the selected tab stays selected";
}

TEST(CalendarSourceToolbarTest, PermissionPillsPerState)
{
    using State = CalendarImportAuthorizationState;
    // permissionPill puts the given name before the status, as in "Calendar Allowed";
    // permissionStatus, used for the other states, gives the status alone.
    const CalendarStatusPill::Look granted =
        CalendarSourceToolbar::permissionPill(QStringLiteral("Calendar"), State::Granted, kEnglish);
    EXPECT_EQ(granted.text, QStringLiteral("Calendar Allowed"));
    EXPECT_TRUE(colorIs(granted.foreground, 0.09, 0.55, 0.28, 1));
    EXPECT_TRUE(colorIs(granted.background, 0.9, 0.98, 0.93, 1));
    EXPECT_TRUE(colorIs(granted.stroke, 0.65, 0.9, 0.74, 1));
    const CalendarStatusPill::Look denied = CalendarSourceToolbar::permissionStatus(State::Denied, kChinese);
    EXPECT_EQ(denied.text, QString::fromUtf8("未开启"));
    EXPECT_TRUE(sameColor(denied.stroke, ui::withOpacity(VellomarkTheme::danger(), 0.2)));
    const CalendarStatusPill::Look restricted =
        CalendarSourceToolbar::permissionStatus(State::Restricted, kEnglish);
    EXPECT_EQ(restricted.text, QStringLiteral("Restricted"));
    EXPECT_TRUE(sameColor(restricted.stroke, ui::withOpacity(VellomarkTheme::warning(), 0.24)));
    const CalendarStatusPill::Look pending =
        CalendarSourceToolbar::permissionStatus(State::NotDetermined, kEnglish);
    EXPECT_EQ(pending.text, QStringLiteral("Needs grant"));
    EXPECT_TRUE(sameColor(pending.background, ui::withOpacity(VellomarkTheme::accent(), 0.08)));
}

} // namespace
} // namespace vellomark
