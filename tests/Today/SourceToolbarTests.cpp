/*
 * Drives the calendar and agent toolbars through test services and reads back what their pills,
 * buttons and texts show. Calendar tests set fields on a fake import status and then call
 * publish() to make the toolbar take them in; agent tests change the run store directly. A
 * language switch needs no publish: the texts follow it at once. Layout checks resize the toolbar
 * to its own heightForWidth and run the event loop before looking for cut text.
 */
#include "Today/AgentSourceToolbar.h"
#include "Today/CalendarSourceToolbar.h"
#include "Today/Core/CalendarLeftOutText.h"
#include "Today/SourceActionLabel.h"
#include "Today/SourceStatusText.h"
#include "Today/TaskMetaPill.h"
#include "TodayViewFixtures.h"
#include "support/RenderOutput.h"
#include "support/TextChecks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using State = CalendarImportAuthorizationState;

TEST(CalendarSourceToolbarTest, FollowsTheImportStatus)
{
    // The services, status and log are declared before the toolbar, so they are destroyed after
    // it. The callbacks write to the log by reference and need it alive.
    test::TodayViewServices services;
    test::FakeCalendarImportStatus status;
    QStringList log;
    CalendarSourceToolbar toolbar(
        status, services.language,
        {[&] { log.append("refresh"); }, [&] { log.append("calendar"); }, [&] { log.append("reminders"); }});
    toolbar.resize(1000, 60);
    toolbar.show();
    services.language.setLanguage(AppLanguage::Chinese);
    EXPECT_EQ(toolbar.calendarPill()->look().text, QString::fromUtf8("日历 待授权"));
    // isVisibleTo asks whether the text would show if the toolbar did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(toolbar.lastFetchText()->isVisibleTo(&toolbar)) << "no fetch yet";

    // Both fields change before the one publish, so the toolbar sees a single finished state.
    status.calendar = State::Granted;
    status.refreshing = true;
    status.publish();
    EXPECT_EQ(toolbar.calendarPill()->look().text, QString::fromUtf8("日历 已授权"));
    EXPECT_EQ(toolbar.fetchLabel()->systemImage(), QStringLiteral("hourglass"));
    EXPECT_FALSE(toolbar.fetchButton()->isEnabled());
    // The button is disabled at this point. The log staying empty shows that the click never
    // reached the refresh callback.
    QTest::mouseClick(toolbar.fetchButton(), Qt::LeftButton);
    EXPECT_TRUE(log.isEmpty()) << "a running fetch ignores clicks";

    services.language.setLanguage(AppLanguage::English);
    status.refreshing = false;
    status.lastRefresh = QDateTime(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC);
    status.publish();
    EXPECT_EQ(toolbar.fetchLabel()->systemImage(), QStringLiteral("arrow.clockwise"));
    EXPECT_EQ(toolbar.fetchLabel()->title(), QStringLiteral("Fetch Tasks"));
    EXPECT_TRUE(toolbar.lastFetchText()->isVisibleTo(&toolbar));
    // Only the opening words are compared, which leaves the format of the time open.
    EXPECT_TRUE(toolbar.lastFetchText()->text().startsWith(QStringLiteral("Last fetch ")));
    EXPECT_TRUE(toolbar.fetchButton()->toolTip().contains(QStringLiteral("Fetch from Calendar")));

    QTest::mouseClick(toolbar.fetchButton(), Qt::LeftButton);
    QTest::mouseClick(toolbar.calendarButton(), Qt::LeftButton);
    QTest::mouseClick(toolbar.remindersButton(), Qt::LeftButton);
    // One entry for each click, in click order. The exact list also shows that the earlier click
    // on the disabled button was not kept and replayed once the fetch ended.
    EXPECT_EQ(log, (QStringList{"refresh", "calendar", "reminders"}));
    // Only the calendar was granted, so the reminders pill still asks. Clicking its button just
    // logs a word here and leaves the status as it was.
    EXPECT_EQ(toolbar.remindersPill()->look().text, QStringLiteral("To-dos Needs grant"));
}

// With both pills allowed and a fetch done, the status texts share a line where they fit and
// stack, wrapping, where they do not: they are never cut, in either language.
TEST(CalendarSourceToolbarTest, StatusTextsShowWholeAtEveryWidth)
{
    test::TodayViewServices services;
    test::FakeCalendarImportStatus status;
    status.calendar = State::Granted;
    status.reminders = State::Granted;
    status.lastRefresh = QDateTime(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC);
    CalendarSourceToolbar toolbar(status, services.language, {});
    toolbar.show();
    const QWidget* automatic = toolbar.lastFetchText()->parentWidget()->findChild<SourceStatusText*>();
    // Must stop the test on failure, because the pointer is dereferenced in the loop below.
    ASSERT_NE(automatic, nullptr);
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        services.language.setLanguage(language);
        for (const int width : {1200, 860, 640, 560}) {
            // Wrapped text needs more height as the width shrinks, so the height is asked for each
            // width anew. Keeping a height from a wider pass could cut the text for want of room.
            toolbar.resize(width, toolbar.heightForWidth(width));
            QApplication::processEvents();
            const std::string where =
                std::to_string(width) + (language == AppLanguage::English ? " en" : " zh");
            EXPECT_EQ(test::cutTexts(&toolbar), QStringList{}) << where;
            const bool oneLine = toolbar.lastFetchText()->y() == automatic->y();
            // A shared line is required only at 1200. At 860, 640 and 560 the texts may share or
            // stack, as long as none is cut.
            if (width >= 1200) {
                EXPECT_TRUE(oneLine) << where;
            }
        }
    }
}

// A calendar left out is no success: the toolbar names it, by its file and why, in the
// interface language, whole at every width, until a fetch reads it again.
TEST(CalendarSourceToolbarTest, NamesTheCalendarsLeftOutUntilTheyAreReadAgain)
{
    using Reason = CalendarSkippedSource::Reason;
    test::TodayViewServices services;
    test::FakeCalendarImportStatus status;
    status.calendar = State::Granted;
    status.reminders = State::Granted;
    status.lastRefresh = QDateTime(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC);
    CalendarSourceToolbar toolbar(status, services.language, {});
    toolbar.show();
    EXPECT_FALSE(toolbar.leftOutText()->isVisibleTo(&toolbar));

    // Each entry holds a path, the name to show and a reason. The first name keeps its folder,
    // "system/calendar.ics", and the expected texts repeat it in that form.
    status.skipped = {
        {QStringLiteral("/home/someone/.local/share/evolution/calendar/system/calendar.ics"),
         QStringLiteral("system/calendar.ics"), Reason::TooManyItems},
        {QStringLiteral("/home/someone/Team meetings (2026).ics"), QStringLiteral("Team meetings (2026).ics"),
         Reason::TooLarge},
        {QStringLiteral("/home/someone/nested.ics"), QStringLiteral("nested.ics"), Reason::TooDeep}};
    status.publish();
    const struct {
        AppLanguage language;
        const char* text;
    } languages[] = {
        {AppLanguage::English,
         "Not imported: system/calendar.ics (more than 1,000 items today); Team meetings "
         "(2026).ics (larger than 16 MB); nested.ics (nested too deeply)."},
        {AppLanguage::Chinese, "未导入：system/calendar.ics（今日条目超过 1000 条）；Team meetings (2026).ics"
                               "（大于 16 MB）；nested.ics（嵌套过深）。"},
    };
    for (const auto& language : languages) {
        // The skipped list is not published again for the second language, so the toolbar has to
        // rebuild the line from what it already holds.
        services.language.setLanguage(language.language);
        EXPECT_TRUE(toolbar.leftOutText()->isVisibleTo(&toolbar));
        EXPECT_EQ(toolbar.leftOutText()->text(), QString::fromUtf8(language.text));
        for (const int width : {1200, 860, 560}) {
            toolbar.resize(width, toolbar.heightForWidth(width));
            QApplication::processEvents();
            EXPECT_EQ(test::cutTexts(&toolbar), QStringList{}) << width;
        }
        // The loop above ends at 560; going back to 860 gives the images of both languages the
        // same width.
        toolbar.resize(860, toolbar.heightForWidth(860));
        QApplication::processEvents();
        test::writeRenderIfRequested(
            toolbar.grab().toImage(),
            QStringLiteral("calendar-toolbar-left-out-") +
                (language.language == AppLanguage::English ? QStringLiteral("en") : QStringLiteral("zh")));
    }
    // An empty list has to be published like any other change before the text can hide.
    status.skipped.clear();
    status.publish();
    EXPECT_FALSE(toolbar.leftOutText()->isVisibleTo(&toolbar)) << "read again";
}

// Many calendars left out, with long names and line breaks in them, make a line of a few
// lines: the tasks under the toolbar stay in view.
TEST(CalendarSourceToolbarTest, ManyLongNamesLeftOutMakeABoundedLine)
{
    test::TodayViewServices services;
    test::FakeCalendarImportStatus status;
    status.calendar = State::Granted;
    status.reminders = State::Granted;
    CalendarSourceToolbar toolbar(status, services.language, {});
    toolbar.show();
    for (int i = 0; i < 15; ++i) {
        // 120 + 1 + 116 + 4 = 241 characters, well over the limit for a shown name. The leading
        // letter runs from a to o, so the fifteen names differ in the part that shortening keeps.
        const QString name = QString(120, QLatin1Char('a' + i)) + QLatin1Char('\n') +
                             QString(116, QLatin1Char('z')) + QStringLiteral(".ics");
        status.skipped.push_back({QStringLiteral("/home/someone/") + name, name,
                                  i % 2 == 0 ? CalendarSkippedSource::Reason::NotPlainFile
                                             : CalendarSkippedSource::Reason::TooLarge});
    }
    status.publish();
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        services.language.setLanguage(language);
        const QString text = toolbar.leftOutText()->text();
        // The expected text comes from the same function the wording tests pin down. What is
        // checked here is that the toolbar shows that line unchanged, in the current language.
        EXPECT_EQ(text, CalendarLeftOutText::line(status.skipped, services.language.copy()));
        EXPECT_FALSE(text.contains(QLatin1Char('\n')));
        QApplication::processEvents(); // the layout takes the new text in
        // The height is measured only after the events above have run; asked for earlier, it could
        // still be that of the previous language's text.
        toolbar.resize(860, toolbar.heightForWidth(860));
        QApplication::processEvents();
        // Fifteen names must not push the toolbar to 200 pixels at this width; the message prints
        // the height reached.
        EXPECT_LT(toolbar.height(), 200) << toolbar.height();
        EXPECT_EQ(test::cutTexts(&toolbar), QStringList{});
        test::writeRenderIfRequested(
            toolbar.grab().toImage(),
            QStringLiteral("calendar-toolbar-left-out-many-") +
                (language == AppLanguage::English ? QStringLiteral("en") : QStringLiteral("zh")));
    }
}

TEST(AgentSourceToolbarTest, CountsRunningAndUnreadRuns)
{
    test::TodayViewServices services;
    services.startRun(AgentProvider::Codex, 10);
    // This run is kept because its id is needed later to mark it unread.
    const AgentRun second = services.startRun(AgentProvider::Cursor, 20);
    AgentSourceToolbar toolbar(services.runs, services.language);
    toolbar.show();
    EXPECT_EQ(toolbar.runningPill()->look().text, QStringLiteral("Running 2"));
    // With no unread run the pill is hidden rather than showing a zero.
    EXPECT_FALSE(toolbar.unreadPill()->isVisibleTo(&toolbar));

    // The store changes after the toolbar was built and shown, so the pill can appear only if the
    // toolbar follows the store. One of the two runs becomes unread, hence the count of 1 below.
    services.runs.updateReminderState(second.id, AgentRunReminderState::Unread);
    services.language.setLanguage(AppLanguage::Chinese);
    EXPECT_TRUE(toolbar.unreadPill()->isVisibleTo(&toolbar));
    EXPECT_EQ(toolbar.unreadPill()->look().text, QString::fromUtf8("未读 1"));
    EXPECT_EQ(toolbar.unreadPill()->look().systemImage, QStringLiteral("circle.fill"));
    EXPECT_GE(toolbar.height(), 64);
}

} // namespace
} // namespace vellomark
