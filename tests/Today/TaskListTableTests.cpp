/*
 * Drives the task table, its row layout and the next-action card through their public calls and
 * checks texts, colours, geometry and callbacks. The table tests share a fixture whose current
 * time is set by hand, and its click helper goes from a row and a part to a real mouse event on
 * the viewport. The column and pill tests need no table; they call the layout functions directly
 * for given row widths. Agent runs reach rows and cards through the shared services, where a task
 * is matched to its run by id.
 */
#include "Core/OutsideText.h"
#include "Today/AgentRunPill.h"
#include "Today/NextActionCard.h"
#include "Today/RowIconButton.h"
#include "Today/TaskDueSummary.h"
#include "Today/TaskListTable.h"
#include "Today/TaskPrioritySummary.h"
#include "Today/TaskTableColumns.h"
#include "TodayViewFixtures.h"
#include "UI/Fonts.h"
#include "UI/PaintedRowList.h"
#include "UI/TaskPriorityStyle.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkTheme.h"
#include "support/ColorAssertions.h"
#include "support/RenderOutput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using test::sameColor;
using test::secondsFromNow;
using test::todayNow;
using test::todayTask;
using Part = TaskTableRow::Part;

const QString kMarkupTitle = QStringLiteral("<b>bold</b> <img src=\"file:///etc/passwd\"> &amp;");

// Records each callback with its task's title in one list, so a test checks order and target
// together. The lambdas hold `this`, so the object must stay where it is and outlive the table
// that received them.
struct Calls {
    QStringList log;
    TaskListTable::Callbacks callbacks()
    {
        return {[this](const TodoTask& t) { log.append("toggle " + t.title); },
                [this](const TodoTask& t) { log.append("edit " + t.title); },
                [this](const TodoTask& t) { log.append("snooze " + t.title); },
                [this](const TodoTask& t) { log.append("delete " + t.title); }};
    }
};

// `services` and `calls` must be declared before `table`: members are built in declaration order
// and the table's constructor takes both, and on destruction the table goes first while they still
// exist.
class TaskListTableTest : public ::testing::Test {
protected:
    TaskListTableTest() : table(services.runs, services.language, services.clock, calls.callbacks())
    {
        table.setTitle([](const AppCopy& c) { return c.taskListTitle(c.pick("All", "全部")); });
        table.setNow(todayNow());
        table.resize(1000, 400);
        table.show();
    }

    // Clicks the centre of `part` in row `index`.
    void click(int index, Part part)
    {
        QApplication::processEvents();
        const TaskTableRow row = table.row(index);
        const QRect rowRect = table.rowList()->rowRect(index);
        // partRect answers in the coordinates of the rectangle it is given. With a body at the
        // origin, the centre is local to the row, and adding the row's top-left corner turns it
        // into a viewport point for the click.
        const QRectF body(0, 0, rowRect.width(), TaskTableRow::kHeight);
        const QPointF centre =
            row.partRect(part, body.translated(0, 1), services.runs, services.language.copy()).center();
        QTest::mouseClick(table.rowList()->viewport(), Qt::LeftButton, {},
                          rowRect.topLeft() + centre.toPoint());
    }

    test::TodayViewServices services;
    Calls calls;
    TaskListTable table;
};

TEST_F(TaskListTableTest, EmptyListShowsTheEmptyCardAndNoTable)
{
    // The footer needs both a source scope and at least one row: scoped but empty shows none,
    // scoped with one task shows it, and dropping the scope hides it again.
    table.setSourceScoped(true);
    table.setTasks({});
    EXPECT_FALSE(table.isShowingTable());
    EXPECT_FALSE(table.isFooterShown());
    EXPECT_EQ(table.titleText(), QStringLiteral("All Tasks (All)"));
    services.language.setLanguage(AppLanguage::Chinese);
    EXPECT_EQ(table.titleText(), QString::fromUtf8("全部任务（全部）"));

    table.setTasks({todayTask("one")});
    EXPECT_TRUE(table.isShowingTable());
    EXPECT_TRUE(table.isFooterShown());
    table.setSourceScoped(false);
    EXPECT_FALSE(table.isFooterShown());
}

TEST_F(TaskListTableTest, RowButtonsCallBackWithTheirTask)
{
    const TodoTask open = todayTask("open");
    const TodoTask done = todayTask("done", [](TodoTask& t) { t.status = TodoTaskStatus::Done; });
    table.setTasks({open, done});
    // The check box is not part of actions(), so the done row lists only remove and still takes
    // the click on its check below.
    EXPECT_EQ(table.row(0).actions(), (QList<Part>{Part::edit, Part::snooze, Part::remove}));
    EXPECT_EQ(table.row(1).actions(), QList<Part>{Part::remove});
    click(0, Part::check);
    click(0, Part::edit);
    click(0, Part::snooze);
    click(0, Part::remove);
    click(1, Part::check);
    click(1, Part::remove);
    EXPECT_EQ(calls.log, (QStringList{"toggle open", "edit open", "snooze open", "delete open", "toggle done",
                                      "delete done"}));
}

TEST_F(TaskListTableTest, APendingRowShowsOnlyTheSpinnerAndIgnoresClicks)
{
    const TodoTask task = todayTask("busy");
    table.setTasks({task});
    table.setPendingTaskIDs({task.id});
    EXPECT_TRUE(table.row(0).isLoading);
    EXPECT_TRUE(table.row(0).actions().isEmpty());
    const QRect rowRect = table.rowList()->rowRect(0);
    // x = 40 is 12 of padding plus half of the 56-wide check column, so the click lands where the
    // check box would react if the row were not pending.
    QTest::mouseClick(table.rowList()->viewport(), Qt::LeftButton, {},
                      rowRect.topLeft() + QPoint(12 + 28, rowRect.height() / 2));
    EXPECT_TRUE(calls.log.isEmpty());
    EXPECT_EQ(table.partAt(0, QPoint(12 + 28, 25)), Part::none) << "the check box is disabled";
}

TEST_F(TaskListTableTest, RowsJudgeDeadlinesWithTheDisplayedState)
{
    // A table row counts a late task as overdue even when it is done. NextActionCard decides the
    // opposite for such a task, as its own test shows, so the two rules cannot share one check.
    const TodoTask doneLate = todayTask("done late", [](TodoTask& t) {
        t.status = TodoTaskStatus::Done;
        t.dueAt = secondsFromNow(-60);
    });
    // Due 1800 seconds ahead, this row is DueSoon but keeps the normal title colour. Moving the
    // table's time to 1801 seconds passes the deadline by one second, and no new setTasks call is
    // needed.
    const TodoTask soon = todayTask("soon", [](TodoTask& t) { t.dueAt = secondsFromNow(1800); });
    table.setTasks({doneLate, soon});
    EXPECT_TRUE(table.row(0).isOverdue());
    EXPECT_TRUE(sameColor(table.row(0).titleColor(), VellomarkTheme::danger()));
    EXPECT_EQ(table.row(1).deadlineState(), TodoTaskDeadlineState::DueSoon);
    EXPECT_TRUE(sameColor(table.row(1).titleColor(), VellomarkTheme::primaryText()));
    // The task turns overdue in place when the owner's clock moves on.
    table.setNow(secondsFromNow(1801));
    EXPECT_TRUE(table.row(1).isOverdue());
}

TEST_F(TaskListTableTest, OutsideTextIsShownLiterally)
{
    const AgentRun run = services.startRun(AgentProvider::Cursor, 10);
    const TodoTask task = todayTask(kMarkupTitle, [&](TodoTask& t) {
        t.id = run.taskID;
        t.source = TodoTaskSource::CodeAgent;
    });
    table.setTasks({task});
    EXPECT_EQ(table.rowList()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), kMarkupTitle);
    const TaskTableRow row = table.row(0);
    const QString tip = row.toolTip(Part::agentPill, services.runs, services.language.copy());
    EXPECT_EQ(tip, QString::fromUtf8("Cursor · 10s"));

    NextActionCard card(services.runs, services.language, services.clock, {});
    card.setTask(task, todayNow(), false);
    EXPECT_EQ(card.titleLabel()->text(), isolatedText(kMarkupTitle));
    // QLabel guesses the format by default and would render a title that looks like HTML, so each
    // label must be set to plain text.
    for (QLabel* label : card.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    // Tool tips have no format setting: Qt renders them as rich text when they look like it.
    // Escaping the text itself is what keeps the tag from being interpreted.
    for (QWidget* child : card.findChildren<QWidget*>()) {
        EXPECT_FALSE(child->toolTip().contains(QStringLiteral("<img"))) << "tool tips are escaped";
    }
}

TEST_F(TaskListTableTest, HoverFollowsTheTaskAndEasesIn)
{
    const TodoTask task = todayTask("hovered");
    table.setTasks({task});
    QApplication::processEvents();
    const QRect rowRect = table.rowList()->rowRect(0);
    QTest::mouseMove(table.rowList()->viewport(), rowRect.center());
    EXPECT_EQ(table.rowHover(task.id), 1.0);
    // The new task pushes the hovered one from row 0 to row 1. Hover is looked up by task id; a
    // value kept by row index would be lost here or handed to the wrong task.
    table.setTasks({todayTask("before"), task});
    EXPECT_EQ(table.rowHover(task.id), 1.0) << "the row keeps its hover while its task moves";
}

TEST_F(TaskListTableTest, TenThousandRowsPaintOnlyWhatTheScrollingPageShows)
{
    TodoTaskList tasks;
    for (int i = 0; i < 10000; ++i) {
        tasks.append(todayTask(QStringLiteral("Task %1").arg(i)));
    }
    table.hide();
    QScrollArea page;
    page.setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // The table sits at full height inside a page that does the scrolling, so it cannot tell the
    // visible rows from its own size. `content` owns the table, and the scroll area takes
    // ownership of `content`.
    TaskListTable* inPage = new TaskListTable(services.runs, services.language, services.clock, {}, content);
    column->addWidget(inPage);
    page.setWidget(content);
    page.resize(1000, 700);
    inPage->setTasks(tasks);
    page.show();
    test::renderWidget(page);
    // One paint of the page draws about the rows in view (Qt may paint a margin around the
    // visible part), never the whole list.
    const int before = inPage->rowList()->paintedRowCount();
    test::renderWidget(page);
    const int painted = inPage->rowList()->paintedRowCount() - before;
    EXPECT_GT(painted, 0);
    // 700 / kRowPitch whole rows fit in the page, two more allow for rows cut at the top and
    // bottom edges, and the factor of two covers the margin Qt may add.
    EXPECT_LE(painted, 2 * (700 / TaskListTable::kRowPitch + 2));
    EXPECT_EQ(inPage->rowList()->height(), 10000 * TaskListTable::kRowPitch);
}

// The columns keep their widths in a wide table; in a narrow one the priority, due and
// actions columns give the task column room, never below their own minimums.
TEST(TaskTableColumnsTest, NarrowTablesGiveTheTaskColumnRoom)
{
    using C = TaskTableColumns;
    // Full widths take 24 + 56 + 120 + 160 + 142 = 502, so at 1200 the task column gets 698 and at
    // 762 exactly 260. At 700 it stays at 260 while the other three give up 62 between them. At
    // 500 they are at their minimums, 424 is taken, and the task column drops to 76.
    const struct {
        qreal rowWidth;
        qreal task;
        qreal priority;
        qreal due;
        qreal actions;
    } cases[] = {
        {1200, 1200 - 24 - 56 - 120 - 160 - 142, 120, 160, 142},
        {24 + 56 + 260 + 120 + 160 + 142, 260, 120, 160, 142},
        {700, 260, 0, 0, 0},
        {500, 500 - 24 - 56 - 96 - 136 - 112, 96, 136, 112},
    };
    for (const auto& entry : cases) {
        const C c = C::of(QRectF(0, 0, entry.rowWidth, TaskTableRow::kHeight));
        const std::string where = std::to_string(entry.rowWidth);
        EXPECT_DOUBLE_EQ(c.task.width(), entry.task) << where;
        // A zero marks a case whose split between the three columns is not pinned; the checks
        // below still hold it to the minimums and to a row without gaps.
        if (entry.priority > 0) {
            EXPECT_DOUBLE_EQ(c.priority.width(), entry.priority) << where;
            EXPECT_DOUBLE_EQ(c.due.width(), entry.due) << where;
            EXPECT_DOUBLE_EQ(c.actions.width(), entry.actions) << where;
        }
        EXPECT_GE(c.priority.width(), C::kPriorityMinimumWidth) << where;
        EXPECT_GE(c.due.width(), C::kDueMinimumWidth) << where;
        EXPECT_GE(c.actions.width(), C::kActionsMinimumWidth) << where;
        // Side by side, from the check column to the row's trailing padding.
        EXPECT_DOUBLE_EQ(c.task.left(), c.check.right()) << where;
        EXPECT_DOUBLE_EQ(c.priority.left(), c.task.right()) << where;
        EXPECT_DOUBLE_EQ(c.due.left(), c.priority.right()) << where;
        EXPECT_DOUBLE_EQ(c.actions.left(), c.due.right()) << where;
        EXPECT_DOUBLE_EQ(c.actions.right(), entry.rowWidth - C::kPadding) << where;
    }
}

// An agent task's title goes on the line of its two pills, after them, at the table's widths
// in the main window in both languages: whole where the row has room, cut with an ellipsis
// where it has not. Only a row too narrow to leave the title any useful room beside the
// pills (the smallest window) puts it under them.
TEST(TaskTableRowTest, AgentTitlesShowOnTheLineOfTheirPills)
{
    const QFontMetricsF metrics(ui::systemFont(14, ui::FontWeight::semibold));
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        test::TodayViewServices services;
        services.language.setLanguage(language);
        const AppCopy copy = services.language.copy();
        const AgentRun run = services.startRun(AgentProvider::ClaudeCode, 330);
        // One title passes through all three layouts as the row widens: under the pills at 640,
        // cut beside them at 860, whole at 1200. For stacked rows `whole` is not checked.
        const struct {
            QString title;
            qreal rowWidth;
            bool whole; // shown whole on the pills' line
            bool stacked;
        } cases[] = {
            {QStringLiteral("Fix"), 860, true, false},
            {QStringLiteral("Fix the login page redirect"), 860, false, false},
            {QStringLiteral("Book a meeting room for Friday with the design team"), 1000, false, false},
            {QStringLiteral("Fix the login page redirect"), 640, false, true},
            {QString::fromUtf8("修复登录页跳转问题"), 640, false, true},
            {QStringLiteral("Fix the login page redirect"), 1200, true, false},
        };
        for (const auto& entry : cases) {
            const TodoTask task = todayTask(entry.title, [&](TodoTask& t) {
                t.id = run.taskID;
                t.source = TodoTaskSource::CodeAgent;
            });
            TaskTableRow row;
            row.task = &task;
            row.now = todayNow();
            const QRectF rect(0, 0, entry.rowWidth, TaskTableRow::kHeight);
            const TaskTableRow::TaskCell cell = row.taskCell(rect, services.runs, copy);
            const std::string where = entry.title.toStdString() + " " + std::to_string(entry.rowWidth);
            EXPECT_EQ(cell.stacked, entry.stacked) << where;
            if (!entry.stacked) {
                EXPECT_EQ(cell.titleRoom >= metrics.horizontalAdvance(entry.title), entry.whole) << where;
            }
            EXPECT_GE(cell.titleRoom, TaskTableRow::kShortestTitleRoom) << where;
            EXPECT_LE(cell.title.x() + cell.titleRoom, TaskTableColumns::of(rect).task.right()) << where;
            // The pills keep their places for the pointer.
            EXPECT_FALSE(cell.agent.isEmpty()) << where;
            EXPECT_EQ(row.partRect(Part::agentPill, rect, services.runs, copy), cell.agent) << where;
            if (entry.stacked) {
                EXPECT_GT(cell.title.y(), cell.agent.bottom()) << where;
                continue;
            }
            // The title is centred on the pills' line, after them.
            EXPECT_DOUBLE_EQ(cell.source.center().y(), rect.center().y()) << where;
            // title.y() is the text baseline. Subtracting the ascent gives the top of the line and
            // adding half the height gives its middle: with an ascent of 14 and a height of 18, a
            // baseline at 30 has its middle at 25. Half a pixel of slack allows for rounding.
            EXPECT_NEAR(cell.title.y() - metrics.ascent() + metrics.height() / 2, rect.center().y(), 0.5)
                << where;
            EXPECT_GT(cell.title.x(), cell.agent.right()) << where;
        }
    }
}

TEST(NextActionCardTest, LoadingOverdueAndDoneLooks)
{
    test::TodayViewServices services;
    QStringList log;
    NextActionCard card(
        services.runs, services.language, services.clock,
        {[&] { log.append("complete"); }, [&] { log.append("edit"); }, [&] { log.append("delete"); }});
    card.resize(900, NextActionCard::kHeight);
    card.show();

    const TodoTask overdue = todayTask("late", [](TodoTask& t) { t.dueAt = secondsFromNow(-60); });
    card.setTask(overdue, todayNow(), false);
    EXPECT_TRUE(sameColor(card.circleColor(), VellomarkTheme::danger()));
    EXPECT_TRUE(sameColor(card.titleColor(), VellomarkTheme::danger()));
    EXPECT_TRUE(
        sameColor(TaskPrioritySummary::color(overdue.priority, card.isOverdue()), VellomarkTheme::danger()));
    EXPECT_TRUE(card.dueSummary()->isVisibleTo(&card));
    EXPECT_TRUE(card.dueSummary()->dueText().startsWith(QStringLiteral("Overdue")));

    QTest::mouseClick(card.completeButton(), Qt::LeftButton);
    QTest::mouseClick(card.editButton(), Qt::LeftButton);
    QTest::mouseClick(card.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(log, (QStringList{"complete", "edit", "delete"}));

    // While the task is pending, the complete button stays in place but is disabled, and edit and
    // delete disappear, so none of the three actions can be started from the card.
    card.setTask(overdue, todayNow(), true);
    EXPECT_FALSE(card.completeButton()->isEnabled());
    EXPECT_FALSE(card.editButton()->isVisibleTo(&card));
    EXPECT_FALSE(card.deleteButton()->isVisibleTo(&card));

    // Only the status differs from the overdue task; with the same past due time the circle
    // returns to the priority colour.
    TodoTask doneLate = overdue;
    doneLate.status = TodoTaskStatus::Done;
    card.setTask(doneLate, todayNow(), false);
    EXPECT_FALSE(card.isOverdue()) << "the card judges with the deadline state, which ignores DONE tasks";
    EXPECT_TRUE(sameColor(card.circleColor(), ui::priorityColor(doneLate.priority)));

    const TodoTask undated = todayTask("undated");
    card.setTask(undated, todayNow(), false);
    EXPECT_FALSE(card.dueSummary()->isVisibleTo(&card));
    EXPECT_FALSE(card.agentPill()->isVisibleTo(&card));
}

} // namespace
} // namespace vellomark
