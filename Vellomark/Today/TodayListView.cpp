#include "Today/TodayListView.h"

#include "AgentMonitoring/Core/AgentRunStore.h"
#include "Core/LocalSettingsStore.h"
#include "Core/NotificationHub.h"
#include "Core/TaskStore.h"
#include "Today/AgentSourceToolbar.h"
#include "Today/CalendarSourceToolbar.h"
#include "Today/Core/TodayListActions.h"
#include "Today/Core/TodayListOrdering.h"
#include "Today/Core/TodayTaskListProjection.h"
#include "Today/EmptyTaskCard.h"
#include "Today/NextActionCard.h"
#include "Today/TaskEditorSheet.h"
#include "Today/TaskFeedbackBar.h"
#include "Today/TaskListTable.h"
#include "Today/TaskSourceTabBar.h"
#include "Today/TodayHeader.h"
#include "UI/Accessibility.h"
#include "UI/DecorationUnderlay.h"
#include "UI/FocusRing.h"
#include "UI/Fonts.h"
#include "UI/OverlayScrollBar.h"
#include "UI/ScrollBars.h"
#include "UI/SheetPresenter.h"
#include "UI/TextLabel.h"
#include "UI/UndoTarget.h"
#include "UI/VellomarkTheme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <utility>

namespace vellomark {

namespace {

constexpr int kTopPadding = 32;
constexpr int kLeadingPadding = 34;
constexpr int kTrailingPadding = 28;
constexpr int kBottomPadding = 24;
constexpr int kFeedbackBottom = 24;

using Reason = CalendarImportRefreshReason;
using Pane = CalendarPrivacyPane;

} // namespace

// What the Local Calendar toolbar shows while the page has no calendar import.
class TodayListView::NullCalendarStatus final : public CalendarImportStatus {
public:
    CalendarImportAuthorizationState authorizationState() const override
    {
        return CalendarImportAuthorizationState::NotDetermined;
    }
    CalendarImportAuthorizationState reminderAuthorizationState() const override
    {
        return CalendarImportAuthorizationState::NotDetermined;
    }
    bool isRefreshing() const override { return false; }
    std::optional<QDateTime> lastRefreshAt() const override { return std::nullopt; }
};

TodayListView::TodayListView(TodayListServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("todayListView"));
    // The page paints its own background under its views' decorations.
    ui::DecorationUnderlay::markAsDecorationSurface(this);
    std::shared_ptr<TodayCalendarImport> calendarImport =
        services_.makeCalendarImport ? services_.makeCalendarImport() : nullptr;
    ui::LanguageSource& language = services_.language;
    actions_ =
        new TodayListActions({services_.taskStore, services_.telemetry, services_.flights, services_.clock,
                              [&language] { return language.copy(); }, calendarImport},
                             this);
    if (calendarImport) {
        calendarImport->attach(this, [this](const QString& message) { actions_->showFeedback(message); });
    } else {
        nullCalendarStatus_ = std::make_unique<NullCalendarStatus>();
    }
    buildPage();

    connect(&services_.taskStore, &TaskStore::tasksChanged, this, &TodayListView::refresh);
    connect(actions_, &TodayListActions::currentDateChanged, this, &TodayListView::refresh);
    connect(actions_, &TodayListActions::pendingTaskIDsChanged, this, &TodayListView::refreshPending);
    connect(actions_, &TodayListActions::feedbackChanged, this, [this] {
        feedback_->setFeedback(actions_->feedback());
        placeFeedbackBar();
    });
    // Edit > Undo takes back what the feedback bar reports while it shows.
    new ui::UndoTarget(
        this, [this] { return actions_->canUndo(); }, [this] { undo(); });
    connect(&services_.settingsStore, &LocalSettingsStore::settingsChanged, this,
            [this](const AppSettings& settings) { header_->setHotKey(settings.captureHotKey); });
    connect(&language, &ui::LanguageSource::languageChanged, this, &TodayListView::refresh);

    NotificationHub& hub = NotificationHub::defaultHub();
    hub.observe(NotificationName::applicationTerminationRequested, this,
                [this](const QVariant&) { closeEditor(); });
    hub.observe(NotificationName::openAgentTasks, this, [this](const QVariant&) { openAgentTasks(); });
    // The lists are filled when the page first appears (it takes the date and the sort
    // order then): filling them here too sorted a long list twice before the first frame.
}

TodayListView::~TodayListView()
{
    closeEditor();
}

void TodayListView::openAgentTasks()
{
    selectTab(TaskSourceTab::Agent);
    services_.agentRunStore.markUnreadRemindersRead();
}

void TodayListView::buildPage()
{
    ui::LanguageSource& language = services_.language;
    column_ = new QWidget(this);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    header_ = new TodayHeader(language,
                              {[this] {
                                   if (services_.requestStartCapture) {
                                       services_.requestStartCapture(QStringLiteral("today_toolbar"));
                                   }
                               },
                               [this] { actions_->showDemoFlight(); },
                               [this](DefaultTodaySortMode mode) { chooseSortMode(mode); },
                               [this] { openCreateEditor(); }},
                              column_);
    header_->setHotKey(services_.settingsStore.settings().captureHotKey);
    header_->setSortMode(sortMode_);
    column->addWidget(header_);

    scroll_ = new QScrollArea(column_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page's background shows through the scrolling part.
    QPalette pagePalette = scroll_->palette();
    pagePalette.setColor(QPalette::Window, VellomarkTheme::appBackground());
    pagePalette.setColor(QPalette::Base, VellomarkTheme::appBackground());
    scroll_->setPalette(pagePalette);
    scroll_->viewport()->setPalette(pagePalette);
    ui::makePageScroller(scroll_);
    // The bar shows only when there is something to scroll, over the content's right margin:
    // a long list is not laid out again, narrower, when it comes.
    scrollBar_ = ui::OverlayScrollBar::install(scroll_);
    auto* content = new QWidget();
    content->setPalette(pagePalette);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 14, 0);
    stack->setSpacing(22);

    tabBar_ = new TaskSourceTabBar(
        language, selectedTab_, [this](TaskSourceTab tab) { selectTab(tab); }, content);
    stack->addWidget(tabBar_);
    // The calendar and Agent tabs' toolbars come under the tab bar when their tab is first
    // chosen.
    sourceStack_ = stack;

    headingBox_ = new QWidget(content);
    auto* headingLayout = new QVBoxLayout(headingBox_);
    headingLayout->setContentsMargins(0, 8, 0, 0);
    heading_ = new ui::TextLabel(ui::systemFont(15, ui::FontWeight::bold), VellomarkTheme::primaryText(), 1,
                                 headingBox_);
    heading_->setText([](const AppCopy& copy) { return copy.pick("Recent Todo", "最近待办"); }, language);
    headingLayout->addWidget(heading_);
    stack->addWidget(headingBox_);

    empty_ = new EmptyTaskCard({}, language, content);
    stack->addWidget(empty_);
    card_ = new NextActionCard(
        services_.agentRunStore, language, services_.clock,
        {[this] { act(card_, card_->task().id, [this] { actions_->toggleTask(card_->task()); }); },
         [this] { openEditEditor(card_->task()); },
         [this] { act(card_, card_->task().id, [this] { actions_->deleteTask(card_->task()); }); }},
        content);
    stack->addWidget(card_);
    table_ = new TaskListTable(services_.agentRunStore, language, services_.clock,
                               {[this](const TodoTask& task) {
                                    act(table_, task.id, [this, &task] { actions_->toggleTask(task); });
                                },
                                [this](const TodoTask& task) { openEditEditor(task); },
                                [this](const TodoTask& task) {
                                    act(table_, task.id, [this, &task] { actions_->snoozeTask(task); });
                                },
                                [this](const TodoTask& task) {
                                    act(table_, task.id, [this, &task] { actions_->deleteTask(task); });
                                }},
                               content);
    stack->addWidget(table_);
    stack->addSpacing(56);
    stack->addStretch(1);
    scroll_->setWidget(content);
    column->addWidget(scroll_, 1);

    feedback_ = new TaskFeedbackBar(
        language, [this] { undo(); }, this);
}

void TodayListView::undo()
{
    // The task comes back among the rows, which are refilled, and the focus may come back from
    // the message's Undo to the rows: a screen reader hears only where it rests.
    const ui::FocusAnnouncementHold hold;
    actions_->undo();
}

QString TodayListView::emptyStateText(const AppCopy& copy, TaskSourceTab tab)
{
    switch (tab) {
    case TaskSourceTab::All:
        return copy.pick("No pending tasks here.", "这里暂无待办任务。");
    case TaskSourceTab::Manual:
        return copy.pick("No self-created pending tasks.", "暂无自建待办任务。");
    case TaskSourceTab::LocalCalendar:
        return copy.pick("No local calendar tasks. Fetch once or wait for auto-import.",
                         "暂无本机日历任务，可点击获取任务或等待自动获取。");
    case TaskSourceTab::FriendReminder:
        return copy.pick("No friend reminders added to Today yet.", "暂无从好友提醒加入的今日任务。");
    case TaskSourceTab::Agent:
        return copy.pick("No Agent tasks", "暂无 Agent 任务");
    }
    return {};
}

void TodayListView::selectTab(TaskSourceTab tab)
{
    const bool changed = tab != selectedTab_;
    selectedTab_ = tab;
    tabBar_->setSelectedTab(tab);
    if (changed) {
        markAgentRemindersReadIfShown();
        refresh();
    }
}

void TodayListView::chooseSortMode(DefaultTodaySortMode mode)
{
    sortMode_ = mode;
    header_->setSortMode(mode);
    refresh();
    const AppCopy copy = services_.language.copy();
    // A mode that cannot be saved stands for this run all the same; the window's notice tells
    // why settings are not kept.
    if (services_.updateDefaultTodaySortMode) {
        services_.updateDefaultTodaySortMode(mode);
    }
    actions_->showFeedback(copy.sortedBy(TodayHeader::sortModeLabel(mode, copy)));
}

void TodayListView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (appeared_) {
        return;
    }
    appeared_ = true;
    sortMode_ = services_.settingsStore.settings().defaultTodaySortMode;
    header_->setSortMode(sortMode_);
    // Appearing sets the current date, which redraws the page.
    actions_->appear();
}

void TodayListView::wheelEvent(QWheelEvent* event)
{
    QCoreApplication::sendEvent(scroll_->viewport(), event);
}

// Built when first shown: its texts and pills measured for nothing while another tab is
// chosen, and most users never open the tab at all.
void TodayListView::addCalendarToolbar()
{
    const CalendarImportStatus& status = actions_->calendarImport() != nullptr
                                             ? actions_->calendarImport()->status()
                                             : static_cast<const CalendarImportStatus&>(*nullCalendarStatus_);
    calendarToolbar_ = new CalendarSourceToolbar(
        status, services_.language,
        {[this] { actions_->refreshCalendarImports(Reason::Manual, true, std::nullopt); },
         [this] { actions_->refreshCalendarImports(Reason::Manual, true, Pane::Calendar); },
         [this] { actions_->refreshCalendarImports(Reason::Manual, true, Pane::Reminders); }},
        tabBar_->parentWidget());
    sourceStack_->insertWidget(sourceStack_->indexOf(tabBar_) + 1, calendarToolbar_);
}

// Built when first shown, as the calendar tab's toolbar is; it comes above the heading.
void TodayListView::addAgentToolbar()
{
    agentToolbar_ =
        new AgentSourceToolbar(services_.agentRunStore, services_.language, tabBar_->parentWidget());
    sourceStack_->insertWidget(sourceStack_->indexOf(headingBox_), agentToolbar_);
}

void TodayListView::refresh()
{
    const QDateTime now = actions_->currentDate();
    const TodoTaskList& stored = services_.taskStore.tasks();
    const TaskSourceTab tab = selectedTab_;
    // The first open task goes to the card, the others to the table, then the recently done.
    // The table reads its tasks from the store's list: thousands of rows cost an index each.
    TodoTaskSelection tableTasks =
        TodayListOrdering::activeTasks(tab, stored, sortMode_, services_.agentRunStore.activeRuns(), now);
    const std::optional<TodoTask> next =
        tableTasks.isEmpty() ? std::nullopt : std::optional<TodoTask>(tableTasks.constFirst());
    if (next) {
        tableTasks.removeIf([&next](const TodoTask& task) { return task.id == next->id; });
    }
    tableTasks.append(TodayTaskListProjection::recentCompletedTasks(stored, sourceFilter(tab), now));

    if (tab == TaskSourceTab::LocalCalendar && calendarToolbar_ == nullptr) {
        addCalendarToolbar();
    }
    if (calendarToolbar_ != nullptr) {
        calendarToolbar_->setVisible(tab == TaskSourceTab::LocalCalendar);
    }
    if (tab == TaskSourceTab::Agent && agentToolbar_ == nullptr) {
        addAgentToolbar();
    }
    if (agentToolbar_ != nullptr) {
        agentToolbar_->setVisible(tab == TaskSourceTab::Agent);
    }
    const bool roomyHeading = tab == TaskSourceTab::All || tab == TaskSourceTab::Manual;
    headingBox_->layout()->setContentsMargins(0, roomyHeading ? 8 : 2, 0, 0);
    const QSet<QUuid>& pending = actions_->pendingTaskIDs();
    if (next) {
        card_->setTask(*next, now, pending.contains(next->id));
    } else {
        empty_->setText([tab](const AppCopy& copy) { return emptyStateText(copy, tab); });
    }
    card_->setVisible(next.has_value());
    empty_->setVisible(!next.has_value());
    table_->setTitle([tab](const AppCopy& copy) { return copy.taskListTitle(title(tab, copy)); });
    table_->setSourceScoped(tab == TaskSourceTab::LocalCalendar);
    table_->setPendingTaskIDs(pending);
    table_->setNow(now);
    table_->setTasks(std::move(tableTasks));

    const TodayTaskListProjection::ActiveTaskCounts counts =
        TodayTaskListProjection::activeTaskCounts(stored, now);
    header_->setCounts(now, counts.active, counts.overdue);

    const qsizetype unread = services_.agentRunStore.reminderRuns(AgentRunReminderState::Unread).size();
    if (unread != unreadAgentReminders_) {
        unreadAgentReminders_ = unread;
        markAgentRemindersReadIfShown();
    }
}

void TodayListView::refreshPending()
{
    const QSet<QUuid>& pending = actions_->pendingTaskIDs();
    if (card_->isVisible()) {
        card_->setTask(card_->task(), actions_->currentDate(), pending.contains(card_->task().id));
    }
    table_->setPendingTaskIDs(pending);
    // The card's Edit is hidden by the spinner while the saved change settles: the focus comes
    // back to it once it shows again.
    if (cardEditAfterSave_ && !pending.contains(*cardEditAfterSave_)) {
        const QUuid edited = *std::exchange(cardEditAfterSave_, std::nullopt);
        QWidget* edit = card_->editButton();
        if (card_->isVisible() && card_->task().id == edited && edit->isVisible() && edit->isEnabled() &&
            editorSheet() == nullptr) {
            ui::markKeyboardFocusChange(edit);
            edit->setFocus(Qt::OtherFocusReason);
        }
    }
}

void TodayListView::markAgentRemindersReadIfShown()
{
    if (selectedTab_ == TaskSourceTab::Agent &&
        !services_.agentRunStore.reminderRuns(AgentRunReminderState::Unread).isEmpty()) {
        services_.agentRunStore.markUnreadRemindersRead();
    }
}

void TodayListView::act(QWidget* source, QUuid taskID, const std::function<void()>& action)
{
    QWidget* focus = QApplication::focusWidget();
    const bool byKeyboard = focus != nullptr && (focus == source || source->isAncestorOf(focus));
    if (!byKeyboard) {
        action();
        return;
    }
    // The control acted on may go with its task (a spinner stands in for the card's buttons, a
    // last row takes the table away): the focus waits off it rather than wander along the
    // window, then lands where the keyboard carries on. A screen reader hears only the landing,
    // once the rows are refilled.
    const ui::FocusAnnouncementHold hold;
    focus->clearFocus();
    action();
    QWidget* landing = keyboardLanding(taskID);
    if (landing != nullptr) {
        ui::markKeyboardFocusChange(landing);
        landing->setFocus(Qt::OtherFocusReason);
    }
    feedback_->setKeyboardOrigin(landing);
}

QWidget* TodayListView::keyboardLanding(const QUuid& taskID) const
{
    // The row of the task acted on, itself rather than one of its controls (the card's buttons
    // and a row's check box would act on the next task), or the row now in its place; without
    // rows, the selected tab.
    ui::PaintedRowList* rows = table_->rowList();
    if (table_->isShowingTable() && rows->isEnabled()) {
        table_->keepKeyboardOn(taskID);
        return rows;
    }
    return tabBar_->button(selectedTab_);
}

void TodayListView::openCreateEditor()
{
    openEditor(std::nullopt);
}

void TodayListView::openEditEditor(const TodoTask& task)
{
    openEditor(task);
}

void TodayListView::openEditor(std::optional<TodoTask> task)
{
    closeEditor();
    const QPointer<TodayListView> self(this);
    const TaskEditorSheet::Mode mode = task ? TaskEditorSheet::Mode::edit : TaskEditorSheet::Mode::create;
    // Opened from the card's Edit with the keyboard: the focus comes back to it after a save.
    // (The table keeps the keyboard on a row's Edit itself.)
    const bool fromCardEdit = task && QApplication::focusWidget() == card_->editButton();
    TaskEditorSheet::OnSave onSave = [self, task, fromCardEdit](const EditedTask& edited) {
        if (!self) {
            return;
        }
        if (task) {
            self->actions_->editTask(*task, edited);
            if (fromCardEdit) {
                self->cardEditAfterSave_ = task->id;
            }
        } else {
            self->actions_->createTask(edited);
        }
    };
    sheet_ = TaskEditorSheet::present(window(), mode, task, std::move(onSave), services_.clock,
                                      services_.language);
}

ui::SheetPresenter* TodayListView::editorSheet() const
{
    return sheet_ != nullptr && sheet_->isOpen() ? sheet_.data() : nullptr;
}

void TodayListView::closeEditor()
{
    if (sheet_ != nullptr) {
        sheet_->dismiss();
        sheet_ = nullptr;
    }
}

QRect TodayListView::contentGeometry() const
{
    const int width =
        std::max(0, std::min(this->width() - kLeadingPadding - kTrailingPadding, kMaxContentWidth));
    return {kLeadingPadding, kTopPadding, width, std::max(0, height() - kTopPadding - kBottomPadding)};
}

void TodayListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    column_->setGeometry(contentGeometry());
    placeFeedbackBar();
}

void TodayListView::placeFeedbackBar()
{
    if (!feedback_->isVisible()) {
        return;
    }
    const int width = std::max(0, std::min(TaskFeedbackBar::kMaximumWidth, this->width() - kLeadingPadding));
    const int height = feedback_->sizeHint().height();
    feedback_->setGeometry(kLeadingPadding, this->height() - kFeedbackBottom - height, width, height);
    feedback_->raise();
}

void TodayListView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), VellomarkTheme::appBackground());
}

} // namespace vellomark
