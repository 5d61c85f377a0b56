/*
 * Renders the Today widgets together on one page, once per language, and checks that no text is
 * cut off or shortened. Each pass fills a run store and a calendar status, builds tasks whose IDs
 * link to those runs, hands them to the widgets and then draws the page into an image. Times are
 * offsets from todayNow(), so the page does not depend on the day the test runs.
 */
#include "Today/AgentSourceToolbar.h"
#include "Today/CalendarSourceToolbar.h"
#include "Today/NextActionCard.h"
#include "Today/TaskListTable.h"
#include "Today/TaskSourceTabBar.h"
#include "TodayViewFixtures.h"
#include "support/RenderOutput.h"
#include "support/TextChecks.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using test::secondsFromNow;
using test::todayNow;
using test::todayTask;

// The Today views stacked as the page places them: tabs, a toolbar, the card and the table
// with tasks of every source and deadline state.
TEST(TodayRenderTest, TableOfEverySourceAndDeadlineState)
{
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        // New services for each language, so runs from the first pass do not carry over into the
        // second.
        test::TodayViewServices services;
        services.language.setLanguage(language);
        test::FakeCalendarImportStatus status;
        status.calendar = CalendarImportAuthorizationState::Granted;
        status.reminders = CalendarImportAuthorizationState::Denied;
        status.lastRefresh = todayNow();
        const AgentRun running = services.startRun(AgentProvider::ClaudeCode, 330);
        const AgentRun finished = services.startRun(AgentProvider::Codex, 4000);
        // Both updates go to the store, while finished remains the copy taken at the start. Only
        // its session hash, ID and task ID are used, and those still identify the run.
        services.runs.recordRunTerminal(AgentProvider::Codex, finished.sessionIdentityHash, std::nullopt,
                                        AgentRunOutcome::Completed, todayNow());
        services.runs.updateReminderState(finished.id, AgentRunReminderState::Unread);

        // The markup in this title has to appear as typed; a Qt label left to guess the format
        // would take it for rich text. Its due time, three days back, makes it the overdue task.
        const TodoTaskList tasks{
            todayTask(QStringLiteral("Reply to the <b>landlord</b> <img src=x>"),
                      [](TodoTask& t) {
                          t.priority = TodoTaskPriority::High;
                          t.dueAt = secondsFromNow(-3 * 86400);
                      }),
            todayTask(QStringLiteral("Dentist appointment"),
                      [](TodoTask& t) {
                          t.source = TodoTaskSource::LocalCalendar;
                          t.dueAt = secondsFromNow(1800);
                      }),
            todayTask(QStringLiteral("Call Mei about the trip"),
                      [](TodoTask& t) {
                          t.source = TodoTaskSource::FriendReminder;
                          t.priority = TodoTaskPriority::Low;
                          t.dueAt = secondsFromNow(86400);
                      }),
            todayTask(QStringLiteral("Refactor the parser"),
                      [&](TodoTask& t) {
                          // todayTask assigns a random ID before it calls this function, so the
                          // run's task ID replaces it. This link lets the views find the run for
                          // the task.
                          t.id = running.taskID;
                          t.source = TodoTaskSource::CodeAgent;
                      }),
            todayTask(QStringLiteral("Finish the release notes"),
                      [&](TodoTask& t) {
                          t.id = finished.taskID;
                          t.source = TodoTaskSource::CodeAgent;
                          // Done with a due time ten minutes in the past, which covers a finished
                          // task whose deadline has gone by.
                          t.status = TodoTaskStatus::Done;
                          t.dueAt = secondsFromNow(-600);
                      }),
            todayTask(QStringLiteral("Water the plants"),
                      [](TodoTask& t) { t.dueAt = secondsFromNow(6 * 86400); }),
        };

        // Owns the widgets below as their parent. It is declared after the services and the status
        // they were given, so it is destroyed before them.
        QWidget page;
        page.setStyleSheet(QStringLiteral("background: #f7f9fa;"));
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(16);
        column->addWidget(new TaskSourceTabBar(services.language, TaskSourceTab::LocalCalendar, {}, &page));
        column->addWidget(new CalendarSourceToolbar(status, services.language, {}, &page));
        column->addWidget(new AgentSourceToolbar(services.runs, services.language, &page));
        auto* card = new NextActionCard(services.runs, services.language, services.clock, {}, &page);
        card->setTask(tasks[0], todayNow(), false);
        column->addWidget(card);
        auto* table = new TaskListTable(services.runs, services.language, services.clock, {}, &page);
        table->setTitle([](const AppCopy& c) { return c.taskListTitle(c.pick("All", "全部")); });
        table->setNow(todayNow());
        // Moves the overdue first task to the end, so the table receives the dentist appointment
        // first and the landlord reply last.
        table->setTasks(tasks.mid(1) + TodoTaskList{tasks[0]});
        // Pending tasks are matched by ID, so index 5 of the original list still means the plants
        // task despite the new order.
        table->setPendingTaskIDs({tasks[5].id});
        table->setSourceScoped(true);
        column->addWidget(table);
        // This table never gets any tasks, so the page also shows the empty state.
        auto* empty = new TaskListTable(services.runs, services.language, services.clock, {}, &page);
        empty->setTitle([](const AppCopy& c) { return c.taskListTitle(c.pick("Agent", "Agent")); });
        column->addWidget(empty);
        // Takes up the spare height, so the widgets stay at the top instead of being spread over
        // the page.
        column->addStretch(1);
        // The same size for both languages, so a label that fits in one but not in the other shows
        // up in the text checks.
        page.resize(1180, 980);

        const QImage image = test::renderWidget(page);
        EXPECT_FALSE(image.isNull());
        EXPECT_EQ(test::cutTexts(&page), QStringList{});
        EXPECT_EQ(test::shortTexts(&page), QStringList{});
        test::writeRenderIfRequested(image, QStringLiteral("today-table-") +
                                                (language == AppLanguage::Chinese ? "zh" : "en"));
    }
}

} // namespace
} // namespace vellomark
