#pragma once

#include "Core/AppSettings.h"
#include "Core/TodoTask.h"
#include "Today/Core/TaskSourceTab.h"
#include "Today/TodayListServices.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QScrollBar;
class QVBoxLayout;

namespace vellomark {

class AgentSourceToolbar;
class CalendarSourceToolbar;
class EmptyTaskCard;
class NextActionCard;
class TaskFeedbackBar;
class TaskListTable;
class TaskSourceTabBar;
class TodayHeader;
class TodayListActions;
namespace ui {
class SheetPresenter;
class TextLabel;
} // namespace ui

// The Today page: the header, the source tabs with the tab's toolbar, the "Recent Todo"
// heading, the next-action card (or the tab's empty card), the table of the tab's other open
// tasks followed by those it finished in the last 72 hours, and the feedback bar floating at
// the bottom. It opens the task editor for new and edited tasks. It redraws from the task
// store, its clocks and its own state; what it does to tasks is TodayListActions'.
class TodayListView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 900;

    explicit TodayListView(TodayListServices services, QWidget* parent = nullptr);
    ~TodayListView() override;

    TaskSourceTab selectedTab() const { return selectedTab_; }
    void selectTab(TaskSourceTab tab);
    // The request to open the agent tasks ("Vellomark.openAgentTasks"): the Agent tab, with
    // every unread agent reminder marked read. The page follows the notification itself; a
    // page built while it is being delivered is handed it by whoever built the page.
    void openAgentTasks();
    DefaultTodaySortMode sortMode() const { return sortMode_; }
    void chooseSortMode(DefaultTodaySortMode mode);
    // Opens the editor on a new task, or on `task`.
    void openCreateEditor();
    void openEditEditor(const TodoTask& task);

    // The texts of the empty card per tab.
    static QString emptyStateText(const AppCopy& copy, TaskSourceTab tab);

    TodayListActions& actions() const { return *actions_; }
    TodayHeader* header() const { return header_; }
    TaskSourceTabBar* tabBar() const { return tabBar_; }
    // Each null until its tab is first chosen.
    CalendarSourceToolbar* calendarToolbar() const { return calendarToolbar_; }
    AgentSourceToolbar* agentToolbar() const { return agentToolbar_; }
    NextActionCard* nextActionCard() const { return card_; }
    EmptyTaskCard* emptyCard() const { return empty_; }
    TaskListTable* table() const { return table_; }
    TaskFeedbackBar* feedbackBar() const { return feedback_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The page's scroll bar, shown while there is something to scroll.
    QScrollBar* scrollBar() const { return scrollBar_; }
    // The open editor's sheet, if any.
    ui::SheetPresenter* editorSheet() const;
    // The content column's place in the page.
    QRect contentGeometry() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A wheel over the header (which does not scroll) scrolls the list below it.
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class NullCalendarStatus;

    void buildPage();
    void refresh();
    void addCalendarToolbar();
    void addAgentToolbar();
    void refreshPending();
    void markAgentRemindersReadIfShown();
    void openEditor(std::optional<TodoTask> task);
    // Runs an action on task `taskID` of the card or the table (`source`). When the keyboard
    // acted there, the focus lands afterwards where Space and Return act on no task: on the
    // task's row itself (see keyboardLanding); the feedback bar's Undo is the next Tab stop from it.
    // `taskID` is a copy: the card shows the next task once the action ran.
    void act(QWidget* source, QUuid taskID, const std::function<void()>& action);
    QWidget* keyboardLanding(const QUuid& taskID) const;
    // Takes back what the feedback bar reports (its Undo, Edit > Undo).
    void undo();
    void closeEditor();
    void placeFeedbackBar();

    TodayListServices services_;
    std::unique_ptr<NullCalendarStatus> nullCalendarStatus_;
    TodayListActions* actions_ = nullptr;
    TaskSourceTab selectedTab_ = TaskSourceTab::All;
    DefaultTodaySortMode sortMode_ = DefaultTodaySortMode::Priority;
    bool appeared_ = false;
    qsizetype unreadAgentReminders_ = -1;
    QPointer<ui::SheetPresenter> sheet_;
    // The task saved from the card's Edit, whose Edit gets the focus back once it shows again.
    std::optional<QUuid> cardEditAfterSave_;

    QWidget* column_ = nullptr;
    TodayHeader* header_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QScrollBar* scrollBar_ = nullptr;
    TaskSourceTabBar* tabBar_ = nullptr;
    CalendarSourceToolbar* calendarToolbar_ = nullptr;
    QVBoxLayout* sourceStack_ = nullptr;
    AgentSourceToolbar* agentToolbar_ = nullptr;
    QWidget* headingBox_ = nullptr;
    ui::TextLabel* heading_ = nullptr;
    NextActionCard* card_ = nullptr;
    EmptyTaskCard* empty_ = nullptr;
    TaskListTable* table_ = nullptr;
    TaskFeedbackBar* feedback_ = nullptr;
};

} // namespace vellomark
