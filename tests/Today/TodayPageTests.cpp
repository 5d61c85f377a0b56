#include "AgentMonitoring/Core/AgentRunStore.h"
#include "Core/CoreDataLocalStore.h"
#include "Core/LocalSettingsStore.h"
#include "Core/NotificationHub.h"
#include "Core/OutsideText.h"
#include "Today/AgentSourceToolbar.h"
#include "Today/CalendarSourceToolbar.h"
#include "Today/Core/TaskPillTexts.h"
#include "Today/Core/TodayListActions.h"
#include "Today/EmptyTaskCard.h"
#include "Today/NextActionCard.h"
#include "Today/TaskEditorDueSelector.h"
#include "Today/TaskEditorInputField.h"
#include "Today/TaskEditorPrioritySelector.h"
#include "Today/TaskEditorSheet.h"
#include "Today/TaskFeedbackBar.h"
#include "Today/TaskListTable.h"
#include "Today/TaskSourceTabBar.h"
#include "Today/TaskTableRow.h"
#include "Today/TodayHeader.h"
#include "Today/TodayListView.h"
#include "TodayActionFakes.h"
#include "UI/Accessibility.h"
#include "UI/DueTimePickerPopover.h"
#include "UI/FocusRing.h"
#include "UI/PaintedRowList.h"
#include "UI/SheetPresenter.h"
#include "UI/TaskPriorityStyle.h"
#include "UI/UndoTarget.h"
#include "UI/VellomarkModalShell.h"
#include "support/AccessibilityAudit.h"
#include "support/AccessibleEventLog.h"
#include "support/KeyboardWalk.h"
#include "support/RenderOutput.h"
#include "support/TestEnvironment.h"
#include "support/TextChecks.h"
#include "support/Waits.h"
#include "support/WheelDelivery.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace vellomark {
namespace {

using namespace std::chrono_literals;
using test::secondsFromNow;
using test::todayNow;
using test::todayTask;

// Runs what is queued, deletions of closed sheets and popovers included.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

QString languageSuffix(AppLanguage language)
{
    return language == AppLanguage::Chinese ? QStringLiteral("zh") : QStringLiteral("en");
}

// A Today page over the real stores (the task store optionally on a database), the flight
// gate over a fake presenter, on a fake clock.
class TodayPageTest : public test::IsolatedHomeTest {
protected:
    void start(TodoTaskList seed = {}, std::shared_ptr<TaskStorePersistence> persistence = nullptr)
    {
        services = std::make_unique<test::TodayActionServices>(home().path(), std::move(seed),
                                                               std::move(persistence));
    }

    std::unique_ptr<TodayListView> makePage(std::shared_ptr<TodayCalendarImport> calendar = nullptr)
    {
        TodayListServices pageServices{services->store,
                                       runs,
                                       services->settings,
                                       services->telemetry,
                                       services->flights,
                                       services->clock,
                                       [this](const QString& source) { captureSources.append(source); },
                                       [this](DefaultTodaySortMode mode) {
                                           storedSortModes.push_back(mode);
                                           return sortModeSaves;
                                       },
                                       [calendar] { return calendar; },
                                       language};
        auto page = std::make_unique<TodayListView>(std::move(pageServices));
        page->resize(1180, 820);
        page->show();
        QApplication::processEvents();
        return page;
    }

    // A new page over `seed` in `lang`, active for the keyboard (the previous page must be gone).
    std::unique_ptr<TodayListView> startPage(AppLanguage lang, TodoTaskList seed)
    {
        language.setLanguage(lang);
        start(std::move(seed));
        auto page = makePage();
        QApplication::setActiveWindow(page.get());
        return page;
    }

    static TaskEditorSheet* editorOf(const TodayListView& page)
    {
        return page.editorSheet() ? qobject_cast<TaskEditorSheet*>(page.editorSheet()->card()) : nullptr;
    }

    std::unique_ptr<test::TodayActionServices> services;
    AgentRunStore runs;
    ui::LanguageSource language;
    QStringList captureSources;
    std::vector<DefaultTodaySortMode> storedSortModes;
    bool sortModeSaves = true;
};

TEST_F(TodayPageTest, ATaskCreatedInTheEditorIsInTheDatabaseAfterARestart)
{
    const QString path = home().dataHome() + QStringLiteral("/Vellomark.sqlite");
    auto defaults = std::make_shared<UserDefaults>(home().path() + QStringLiteral("/db-defaults.json"));
    {
        start({}, std::make_shared<CoreDataLocalStore>(path, false, defaults));
        auto page = makePage();
        page->header()->createButton()->click();
        TaskEditorSheet* editor = editorOf(*page);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->mode(), TaskEditorSheet::Mode::create);
        editor->titleField()->setText(QStringLiteral("  Book the flights  "));
        editor->notesField()->setText(QStringLiteral("Window seats\nif possible"));
        editor->prioritySelector()->setPriority(TodoTaskPriority::High);
        editor->saveButton()->click();
        settle();
        EXPECT_EQ(page->editorSheet(), nullptr);
        EXPECT_EQ(page->nextActionCard()->task().title, QStringLiteral("Book the flights"));
        page.reset();
        services.reset();
    }
    CoreDataLocalStore reopened(path, false, defaults);
    const std::optional<TodoTaskList> stored = reopened.load();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1);
    EXPECT_EQ(stored->first().title, QStringLiteral("Book the flights"));
    EXPECT_EQ(stored->first().detail, QStringLiteral("Window seats\nif possible"));
    EXPECT_EQ(stored->first().priority, TodoTaskPriority::High);
    EXPECT_EQ(stored->first().source, TodoTaskSource::Manual);
}

TEST_F(TodayPageTest, TheCardTheTableAndTheEmptyCardFollowTheSelectedTab)
{
    start(
        {todayTask(QStringLiteral("Pay rent"), [](TodoTask& t) { t.priority = TodoTaskPriority::High; }),
         todayTask(QStringLiteral("Buy milk")),
         todayTask(QStringLiteral("Standup"), [](TodoTask& t) { t.source = TodoTaskSource::LocalCalendar; }),
         todayTask(QStringLiteral("Filed taxes"), [](TodoTask& t) {
             t.status = TodoTaskStatus::Done;
             t.updatedAt = secondsFromNow(-600);
         })});
    auto page = makePage();
    // Neither source toolbar is built before its tab is chosen.
    EXPECT_EQ(page->calendarToolbar(), nullptr);
    EXPECT_EQ(page->agentToolbar(), nullptr);
    EXPECT_EQ(page->nextActionCard()->task().title, QStringLiteral("Pay rent"));
    EXPECT_EQ(
        test::titles(page->table()->tasks()),
        (QStringList{QStringLiteral("Buy milk"), QStringLiteral("Standup"), QStringLiteral("Filed taxes")}));
    EXPECT_EQ(page->header()->subtitleText(), QStringLiteral("Sunday, Mar 1 \u00B7 3 pending"));

    page->selectTab(TaskSourceTab::FriendReminder);
    EXPECT_TRUE(page->emptyCard()->isVisible());
    EXPECT_FALSE(page->nextActionCard()->isVisible());
    EXPECT_EQ(page->emptyCard()->text(), QStringLiteral("No friend reminders added to Today yet."));
    page->selectTab(TaskSourceTab::LocalCalendar);
    EXPECT_TRUE(page->calendarToolbar()->isVisible());
    EXPECT_EQ(page->nextActionCard()->task().title, QStringLiteral("Standup"));
    EXPECT_TRUE(page->table()->tasks().isEmpty());

    language.setLanguage(AppLanguage::Chinese);
    page->selectTab(TaskSourceTab::Agent);
    EXPECT_EQ(page->emptyCard()->text(), QStringLiteral(u"暂无 Agent 任务"));
    EXPECT_TRUE(page->agentToolbar()->isVisible());
    EXPECT_FALSE(page->calendarToolbar()->isVisible());
    // Each toolbar sits between the tab bar and the heading, the calendar's above the Agent's.
    page->selectTab(TaskSourceTab::LocalCalendar);
    page->selectTab(TaskSourceTab::Agent);
    auto* stack = qobject_cast<QVBoxLayout*>(page->tabBar()->parentWidget()->layout());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->indexOf(page->calendarToolbar()), stack->indexOf(page->tabBar()) + 1);
    EXPECT_EQ(stack->indexOf(page->agentToolbar()), stack->indexOf(page->tabBar()) + 2);
}

TEST_F(TodayPageTest, RowActionsShowFeedbackWithUndoAndTheBarGoesAfterTwoSeconds)
{
    start({todayTask(QStringLiteral("Pay rent")), todayTask(QStringLiteral("Buy milk"))});
    auto page = makePage();
    page->nextActionCard()->completeButton()->click();
    ASSERT_TRUE(page->feedbackBar()->isVisible());
    EXPECT_EQ(page->feedbackBar()->message(),
              QStringLiteral("Completed ") + isolatedText(QStringLiteral("Pay rent")));
    EXPECT_TRUE(page->feedbackBar()->undoButton()->isVisibleTo(page->feedbackBar()));
    EXPECT_EQ(test::titles(page->table()->tasks()), QStringList{QStringLiteral("Pay rent")});
    page->feedbackBar()->undoButton()->click();
    EXPECT_FALSE(page->feedbackBar()->isVisible());
    EXPECT_EQ(page->nextActionCard()->task().title, QStringLiteral("Pay rent"));

    page->chooseSortMode(DefaultTodaySortMode::Created);
    EXPECT_EQ(page->feedbackBar()->message(), QStringLiteral("Sorted By created time."));
    EXPECT_EQ(storedSortModes, std::vector<DefaultTodaySortMode>{DefaultTodaySortMode::Created});
    // A sort mode that cannot be saved stands for the run (the window's notice says why).
    sortModeSaves = false;
    page->chooseSortMode(DefaultTodaySortMode::Due);
    EXPECT_EQ(page->sortMode(), DefaultTodaySortMode::Due);
    EXPECT_EQ(page->header()->sortMenu()->currentIndex(), 1);
    EXPECT_EQ(page->feedbackBar()->message(), QStringLiteral("Sorted By due time."));
    sortModeSaves = true;
    services->clock.advance(2s);
    EXPECT_FALSE(page->feedbackBar()->isVisible());

    // Leaving the page while a message and a guard are pending leaves nothing behind.
    page->nextActionCard()->deleteButton()->click();
    page.reset();
    services->clock.advance(5s);
    EXPECT_EQ(services->clock.pendingCount(), 0);

    page = makePage();
    page->header()->captureButton()->click();
    EXPECT_EQ(captureSources, QStringList{QStringLiteral("today_toolbar")});
    EXPECT_EQ(page->sortMode(), DefaultTodaySortMode::Priority) << "the stored default is the app's business";
}

TEST_F(TodayPageTest, TheAgentTabAndItsNotificationMarkUnreadRemindersRead)
{
    start();
    const AgentRun run = runs.recordRunStart(AgentProvider::Codex, QStringLiteral("s1"), std::nullopt,
                                             std::nullopt, std::nullopt, std::nullopt, todayNow())
                             .run;
    runs.updateReminderState(run.id, AgentRunReminderState::Unread);
    auto page = makePage();
    EXPECT_EQ(runs.reminderRuns(AgentRunReminderState::Unread).size(), 1);
    NotificationHub::defaultHub().post(NotificationName::openAgentTasks);
    EXPECT_EQ(page->selectedTab(), TaskSourceTab::Agent);
    EXPECT_TRUE(runs.reminderRuns(AgentRunReminderState::Unread).isEmpty());

    // A new unread reminder while the tab is open is cleared at the next redraw.
    runs.updateReminderState(run.id, AgentRunReminderState::Unread);
    services->clock.advance(15s);
    EXPECT_TRUE(runs.reminderRuns(AgentRunReminderState::Unread).isEmpty());
}

// The page's scroll bar shows only while there is something to scroll.
TEST_F(TodayPageTest, TheScrollBarShowsOnlyWhenThePageScrolls)
{
    start({todayTask(QStringLiteral("Only task"))});
    auto page = makePage();
    page->resize(1180, 1400);
    QApplication::processEvents();
    QScrollBar* scroll = page->scrollBar();
    EXPECT_EQ(scroll->maximum(), 0);
    EXPECT_FALSE(scroll->isVisibleTo(page.get()));
}

// A wheel over the header's sort menu scrolls the list and sorts nothing; over the editor's
// choices it changes none of them, and the page under the sheet stays where it was.
TEST_F(TodayPageTest, TheWheelOverTheSortMenuAndTheEditorsChoicesChoosesNothing)
{
    TodoTaskList tasks;
    for (int index = 0; index < 30; ++index) {
        tasks.append(todayTask(QStringLiteral("Task %1").arg(index)));
    }
    start(tasks);
    auto page = makePage();
    QApplication::setActiveWindow(page.get());
    QScrollBar* scroll = page->scrollBar();
    // The rows may be laid out a turn of the event loop after the page shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->maximum() > 0; }, test::kGenerousWaitMs));
    ASSERT_GT(scroll->maximum(), 0);
    EXPECT_TRUE(scroll->isVisibleTo(page.get()));
    QComboBox* sort = page->header()->sortMenu();
    const int sortIndex = sort->currentIndex();

    test::turnWheel(sort);
    EXPECT_EQ(sort->currentIndex(), sortIndex);
    EXPECT_TRUE(storedSortModes.empty());
    EXPECT_FALSE(sort->hasFocus());
    EXPECT_GT(scroll->value(), 0) << "the list scrolled";

    const int offset = scroll->value();
    page->header()->createButton()->click();
    TaskEditorSheet* editor = editorOf(*page);
    ASSERT_NE(editor, nullptr);
    TaskEditorPrioritySelector* priority = editor->prioritySelector();
    const TodoTaskPriority chosen = priority->priority();
    test::turnWheel(priority);
    test::turnWheel(priority, 1);
    EXPECT_EQ(priority->priority(), chosen);
    editor->dueSelector()->chooseButton()->click();
    QDateTimeEdit* picker = editor->dueSelector()->popover().picker;
    ASSERT_NE(picker, nullptr);
    const QDateTime due = picker->dateTime();
    // The picker takes the focus when its pop-over opens, so that typing reaches it; once the
    // user has moved the focus elsewhere the wheel over it chooses nothing.
    picker->clearFocus();
    test::turnWheel(picker);
    EXPECT_EQ(picker->dateTime(), due);
    EXPECT_EQ(editor->dueSelector()->dueAt(), due.toUTC());
    EXPECT_EQ(scroll->value(), offset) << "the page under the sheet did not move";
}

TEST_F(TodayPageTest, TheTerminationRequestClosesTheEditorWithoutSaving)
{
    start({todayTask(QStringLiteral("Pay rent"))});
    auto page = makePage();
    page->nextActionCard()->editButton()->click();
    TaskEditorSheet* editor = editorOf(*page);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->mode(), TaskEditorSheet::Mode::edit);
    EXPECT_EQ(editor->titleField()->text(), QStringLiteral("Pay rent"));
    editor->titleField()->setText(QStringLiteral("Changed"));
    NotificationHub::defaultHub().post(NotificationName::applicationTerminationRequested);
    settle();
    EXPECT_EQ(page->editorSheet(), nullptr);
    EXPECT_EQ(services->store.tasks().first().title, QStringLiteral("Pay rent"));
    EXPECT_TRUE(services->telemetry.of(TelemetryEvent::TaskEdited).empty());
}

// The editor alone, over a host window, on the reference time in UTC.
class TaskEditorSheetTest : public ::testing::Test {
protected:
    TaskEditorSheet* open(TaskEditorSheet::Mode mode, const std::optional<TodoTask>& task)
    {
        host.resize(900, 700);
        host.show();
        presenter = TaskEditorSheet::present(
            &host, mode, task, [this](const EditedTask& edited) { saved.push_back(edited); }, clock,
            language);
        auto* editor = qobject_cast<TaskEditorSheet*>(presenter->card());
        editor->dueSelector()->setTimeZone(QTimeZone::utc());
        return editor;
    }

    test::FakeClock clock{todayNow()};
    ui::LanguageSource language;
    QWidget host;
    QPointer<ui::SheetPresenter> presenter;
    std::vector<EditedTask> saved;
};

TEST_F(TaskEditorSheetTest, SaveNeedsATitleAndHandsOverTrimmedValuesOnce)
{
    TaskEditorSheet* editor = open(TaskEditorSheet::Mode::create, std::nullopt);
    EXPECT_EQ(editor->prioritySelector()->priority(), TodoTaskPriority::Medium);
    EXPECT_FALSE(editor->dueSelector()->hasDueAt());
    EXPECT_EQ(editor->dueSelector()->dueAt(), todayNow());
    EXPECT_EQ(editor->shell()->fields().title, QStringLiteral("New Task"));
    editor->titleField()->setText(QStringLiteral(" \n\t "));
    EXPECT_FALSE(editor->saveButton()->isEnabled());

    const QString longTitle = QStringLiteral("  ") + QString(95, QLatin1Char('x')) + QStringLiteral(" ");
    editor->titleField()->setText(longTitle);
    EXPECT_EQ(editor->titleField()->counterText(), QStringLiteral("98/80"));
    editor->titleField()->setText(QString(95, QLatin1Char('x')));
    EXPECT_EQ(editor->titleField()->counterText(), QStringLiteral("95/80"));
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    editor->notesField()->setText(QStringLiteral("  \n "));
    editor->saveButton()->click();
    settle();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], (EditedTask{QString(95, QLatin1Char('x')), std::nullopt, TodoTaskPriority::Medium,
                                    std::nullopt}));
    EXPECT_EQ(presenter, nullptr);
}

TEST_F(TaskEditorSheetTest, CancelAndTheCloseButtonCallNothing)
{
    for (const bool viaClose : {false, true}) {
        TodoTask task = todayTask(QStringLiteral("Pay rent"));
        TaskEditorSheet* editor = open(TaskEditorSheet::Mode::edit, task);
        EXPECT_EQ(editor->shell()->fields().title, QStringLiteral("Edit Task"));
        editor->titleField()->setText(QStringLiteral("Changed"));
        editor->prioritySelector()->setPriority(TodoTaskPriority::Low);
        (viaClose ? editor->shell()->closeButton() : editor->cancelButton())->click();
        settle();
        EXPECT_EQ(presenter, nullptr);
    }
    EXPECT_TRUE(saved.empty());
}

TEST_F(TaskEditorSheetTest, TheDueButtonsFollowTheDayOfTheDueTime)
{
    // 19:30 on the reference day: Today still gives today 18:00.
    clock.setNow(QDateTime(todayNow().date(), QTime(19, 30), Qt::UTC));
    TodoTask dueYesterday =
        todayTask(QStringLiteral("Late"), [](TodoTask& t) { t.dueAt = secondsFromNow(-86400); });
    TaskEditorSheet* editor = open(TaskEditorSheet::Mode::edit, dueYesterday);
    TaskEditorDueSelector* due = editor->dueSelector();
    EXPECT_TRUE(due->isChooseSelected());
    due->todayButton()->click();
    EXPECT_TRUE(due->isTodaySelected());
    EXPECT_FALSE(due->isChooseSelected());
    EXPECT_EQ(due->dueAt(), QDateTime(todayNow().date(), QTime(18, 0), Qt::UTC));
    due->tomorrowButton()->click();
    EXPECT_EQ(due->dueAt(), QDateTime(todayNow().date().addDays(1), QTime(9, 0), Qt::UTC));
    EXPECT_TRUE(due->isTomorrowSelected());

    due->clearButton()->click();
    EXPECT_FALSE(due->hasDueAt());
    EXPECT_FALSE(due->clearButton()->isVisibleTo(due));
    EXPECT_FALSE(due->isTodaySelected() || due->isTomorrowSelected() || due->isChooseSelected());

    // Choosing sets the kept time at once; closing the popover keeps it.
    due->chooseButton()->click();
    EXPECT_TRUE(due->hasDueAt());
    EXPECT_TRUE(due->isCustomDuePopoverPresented());
    EXPECT_EQ(due->popover().picker->dateTime().toUTC(),
              QDateTime(todayNow().date().addDays(1), QTime(9, 0), Qt::UTC));
    due->popover().confirm->click();
    settle();
    EXPECT_FALSE(due->isCustomDuePopoverPresented());
    editor->saveButton()->click();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].title, QStringLiteral("Late"));
    EXPECT_EQ(saved[0].dueAt, QDateTime(todayNow().date().addDays(1), QTime(9, 0), Qt::UTC));
}

// A new task's held due time is the moment the editor opened: choosing a time and
// confirming at once gives the next whole hour, never a time already past.
TEST_F(TaskEditorSheetTest, ChoosingATimeAtOnceGivesATimeStillAhead)
{
    TaskEditorSheet* editor = open(TaskEditorSheet::Mode::create, std::nullopt);
    editor->titleField()->setText(QStringLiteral("Call the dentist"));
    clock.advance(std::chrono::seconds(20));
    TaskEditorDueSelector* due = editor->dueSelector();
    due->chooseButton()->click();
    ASSERT_TRUE(due->isCustomDuePopoverPresented());
    due->popover().confirm->click();
    settle();
    editor->saveButton()->click();
    settle();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].dueAt, QDateTime(todayNow().date(), QTime(todayNow().time().hour() + 1, 0), Qt::UTC));
    EXPECT_GT(saved[0].dueAt, clock.now());
}

TEST(TodayHeaderTest, SubtitleAndKeycapsInBothLanguages)
{
    const AppCopy en{AppLanguage::English};
    const AppCopy zh{AppLanguage::Chinese};
    EXPECT_EQ(TodayHeader::todaySubtitle(en, todayNow(), 0, 0, QTimeZone::utc()),
              QStringLiteral("Sunday, Mar 1 \u00B7 0 pending"));
    EXPECT_EQ(TodayHeader::todaySubtitle(en, todayNow(), 12, 3, QTimeZone::utc()),
              QStringLiteral("Sunday, Mar 1 \u00B7 12 pending \u00B7 3 overdue"));
    EXPECT_EQ(TodayHeader::todaySubtitle(zh, todayNow(), 4, 0, QTimeZone::utc()),
              QStringLiteral(u"3月1日星期日 \u00B7 4件待处理"));
    EXPECT_EQ(TodayHeader::todaySubtitle(zh, todayNow(), 4, 2, QTimeZone::utc()),
              QStringLiteral(u"3月1日星期日 \u00B7 4件待处理 \u00B7 2件已逾期"));

    ui::LanguageSource language;
    TodayHeader header(language, {});
    header.setHotKey(CaptureHotKey::defaultKey());
    // Ctrl, Alt and Space.
    EXPECT_EQ(header.hotKeyTokens().size(), 3);
    EXPECT_EQ(header.captureButton()->toolTip(), QStringLiteral("Start Capture"));
    CaptureHotKey several;
    several.carbonModifiers = HotKeyModifier::kCommand | HotKeyModifier::kShift | HotKeyModifier::kControl;
    several.keyLabel = QStringLiteral("K");
    several.preset.reset();
    header.setHotKey(several);
    EXPECT_EQ(header.hotKeyTokens().size(), 4);
    CaptureHotKey bare;
    bare.carbonModifiers = 0;
    bare.keyLabel.clear();
    bare.preset.reset();
    header.setHotKey(bare);
    ASSERT_EQ(header.hotKeyTokens().size(), 1);
    EXPECT_EQ(header.hotKeyTokens().first().label, QStringLiteral("key"));
    language.setLanguage(AppLanguage::Chinese);
    EXPECT_EQ(header.sortMenu()->itemText(1), QStringLiteral(u"按截止时间"));
    EXPECT_EQ(header.createButton()->toolTip(), QStringLiteral(u"手动创建任务"));
}

// The sort menu keeps its 118 width: each order's label is drawn whole when it fits, else it
// ends with "…" (never cut mid-letter); the whole label is then the menu's tool tip, and always
// its value for a screen reader.
TEST(TodayHeaderTest, TheSortMenuEndsALabelThatDoesNotFitWithAnEllipsis)
{
    ui::LanguageSource language;
    TodayHeader header(language, {});
    header.resize(900, header.sizeHint().height());
    header.show();
    QApplication::processEvents();
    QComboBox* box = header.sortMenu();
    ASSERT_EQ(box->width(), 118);
    int cut = 0;
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        language.setLanguage(lang);
        const AppCopy copy{lang};
        for (const DefaultTodaySortMode mode : kAllDefaultTodaySortModes) {
            header.setSortMode(mode);
            const QString label = TodayHeader::sortModeLabel(mode, copy);
            const std::string trace = label.toStdString();
            ASSERT_EQ(box->currentText(), label) << trace;
            const QString shown = header.sortMenuText();
            EXPECT_LE(QFontMetricsF(box->font()).horizontalAdvance(shown), header.sortMenuTextRect().width())
                << trace;
            if (shown == label) {
                EXPECT_TRUE(box->toolTip().isEmpty()) << trace;
            } else {
                ++cut;
                EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
                EXPECT_TRUE(label.startsWith(shown.chopped(1))) << shown.toStdString();
                EXPECT_EQ(box->toolTip(), label);
            }
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
            ASSERT_NE(iface, nullptr);
            EXPECT_EQ(iface->text(QAccessible::Value), label);

            // What is drawn is the shown text: the same pixels as a box whose label is that text.
            const QImage drawn = box->grab().toImage();
            test::writeRenderIfRequested(drawn, QStringLiteral("today-sort-menu-%1-%2")
                                                    .arg(static_cast<int>(mode))
                                                    .arg(languageSuffix(lang)));
            const int index = box->currentIndex();
            box->setItemText(index, shown);
            EXPECT_EQ(box->grab().toImage(), drawn) << trace;
            box->setItemText(index, label);
        }
    }
    // "By created time" is longer than the menu.
    EXPECT_GE(cut, 1);
}

// The whole page, empty, with a few tasks and with many, and the editor sheet, in both
// languages.
TEST_F(TodayPageTest, RendersThePageAndTheEditor)
{
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        language.setLanguage(lang);
        const QString suffix = languageSuffix(lang);
        TodoTaskList few{
            todayTask(QStringLiteral("Reply to the landlord"),
                      [](TodoTask& t) {
                          t.priority = TodoTaskPriority::High;
                          t.dueAt = secondsFromNow(-3600);
                      }),
            todayTask(QStringLiteral("Dentist appointment"),
                      [](TodoTask& t) {
                          t.source = TodoTaskSource::LocalCalendar;
                          t.dueAt = secondsFromNow(1800);
                      }),
            todayTask(QStringLiteral("Water the plants"),
                      [](TodoTask& t) { t.dueAt = secondsFromNow(2 * 86400); }),
            todayTask(QStringLiteral("Filed the taxes"),
                      [](TodoTask& t) {
                          t.status = TodoTaskStatus::Done;
                          t.updatedAt = secondsFromNow(-600);
                      }),
        };
        TodoTaskList many;
        for (int i = 0; i < 400; ++i) {
            many.append(todayTask(QStringLiteral("Follow up on item %1").arg(i + 1), [i](TodoTask& t) {
                t.priority = kAllTodoTaskPriorities[static_cast<std::size_t>(i % 3)];
                t.source = kAllTodoTaskSources[static_cast<std::size_t>(i % 4)];
                if (i % 2 == 0) {
                    t.dueAt = secondsFromNow(3600LL * (i % 50 - 10));
                }
            }));
        }
        const std::pair<const char*, TodoTaskList> states[] = {{"empty", {}}, {"few", few}, {"many", many}};
        for (const auto& [name, tasks] : states) {
            start(tasks);
            auto page = makePage();
            if (QString::fromLatin1(name) == QStringLiteral("few")) {
                page->actions().showFeedback(QStringLiteral("Completed Filed the taxes"),
                                             TaskFeedback::Action::undoDone(tasks[3].id));
            }
            const QImage image = test::renderWidget(*page);
            EXPECT_FALSE(image.isNull());
            EXPECT_EQ(test::cutTexts(page.get()), QStringList{}) << name;
            EXPECT_EQ(test::shortTexts(page.get()), QStringList{}) << name;
            test::writeRenderIfRequested(image,
                                         QStringLiteral("today-page-%1-%2").arg(QLatin1String(name), suffix));
        }

        start(few);
        auto page = makePage();
        page->openEditEditor(few[0]);
        test::writeRenderIfRequested(test::renderWidget(*page),
                                     QStringLiteral("today-editor-edit-%1").arg(suffix));
        page->openCreateEditor();
        TaskEditorSheet* editor = editorOf(*page);
        ASSERT_NE(editor, nullptr);
        editor->titleField()->setText(QString(95, QChar(u'长')));
        editor->dueSelector()->chooseButton()->click();
        test::writeRenderIfRequested(test::renderWidget(*page),
                                     QStringLiteral("today-editor-create-%1").arg(suffix));
    }
}

// Every control of the page, and of the editor over it, has a name in the interface language
// and a place in the keyboard's reach; a row tells its title with its priority, due time and
// source.
TEST_F(TodayPageTest, EveryControlIsNamedAndReachableInBothLanguages)
{
    start({todayTask(QStringLiteral("Pay rent")),
           todayTask(QStringLiteral("Buy milk"),
                     [](TodoTask& task) {
                         task.priority = TodoTaskPriority::Low;
                         task.dueAt = todayNow().addSecs(3600);
                     }),
           todayTask(QStringLiteral("Call the bank"),
                     [](TodoTask& task) { task.status = TodoTaskStatus::Done; })});
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        language.setLanguage(lang);
        auto page = makePage();
        QApplication::setActiveWindow(page.get());
        const QString suffix = languageSuffix(lang);
        EXPECT_EQ(test::describeProblems(test::auditAccessibleTree(page.get())).toStdString(), "")
            << suffix.toStdString();

        // The sort menu is named after what it sets, labelled so too, and reads the order shown
        // as its value.
        QAccessibleInterface* sort = QAccessible::queryAccessibleInterface(page->header()->sortMenu());
        EXPECT_EQ(sort->text(QAccessible::Name), AppCopy{lang}.pick("Sort", "排序"));
        EXPECT_EQ(sort->text(QAccessible::Value), page->header()->sortMenu()->currentText());
        EXPECT_FALSE(page->header()->sortMenu()->currentText().isEmpty());
        const auto labels = sort->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.first().first->text(QAccessible::Name), AppCopy{lang}.pick("Sort", "排序"));

        const QList<test::AccessibleFound> rows =
            test::findAccessible(page.get(), QAccessible::ListItem, QStringLiteral("Buy milk"));
        ASSERT_EQ(rows.size(), 1) << suffix.toStdString();
        const QString description = rows.first().iface->text(QAccessible::Description);
        const AppCopy copy{lang};
        EXPECT_TRUE(description.contains(ui::priorityName(TodoTaskPriority::Low, copy)) &&
                    description.contains(copy.pick("Today", "今天")) &&
                    description.contains(TaskPillTexts::sourceLabel(TodoTaskSource::Manual, copy)))
            << description.toStdString();
        EXPECT_FALSE(description.contains(copy.pick("Done", "已完成"))) << description.toStdString();
        // A finished task's row says it is done, as the row shows.
        const QList<test::AccessibleFound> done =
            test::findAccessible(page.get(), QAccessible::ListItem, QStringLiteral("Call the bank"));
        ASSERT_EQ(done.size(), 1) << suffix.toStdString();
        EXPECT_TRUE(
            done.first().iface->text(QAccessible::Description).startsWith(copy.pick("Done, ", "已完成，")))
            << done.first().iface->text(QAccessible::Description).toStdString();

        for (const bool create : {true, false}) {
            if (create) {
                page->header()->createButton()->click();
            } else {
                page->nextActionCard()->editButton()->click();
            }
            ASSERT_NE(page->editorSheet(), nullptr);
            const QList<test::AccessibleFound> dialogs =
                test::findAccessible(page.get(), QAccessible::Dialog);
            ASSERT_EQ(dialogs.size(), 1);
            EXPECT_FALSE(dialogs.first().iface->text(QAccessible::Name).isEmpty());
            EXPECT_EQ(test::describeProblems(test::auditAccessibleTree(page.get())).toStdString(), "")
                << suffix.toStdString() << (create ? " create" : " edit");
            page->editorSheet()->dismiss();
            settle();
        }
    }
}

// Tab reaches the header, the tabs, the card and each row's check box and buttons; Space or
// Return acts on the part reached, and Escape out of the editor gives the focus back to it.
TEST_F(TodayPageTest, TheKeyboardAloneCreatesEditsCompletesAndDeletesTasks)
{
    start({todayTask(QStringLiteral("Pay rent")), todayTask(QStringLiteral("Buy milk")),
           todayTask(QStringLiteral("Water plants"))});
    auto page = makePage();
    QApplication::setActiveWindow(page.get());
    QStringList names;
    for (const test::TabStop& stop : test::tabStops(page.get())) {
        names << stop.name;
    }
    for (const QString& expected :
         {QStringLiteral("Frame Capture"), QStringLiteral("Demo Flight"), QStringLiteral("Sort"),
          QStringLiteral("New Task"), QStringLiteral("All"), QStringLiteral("Pay rent"),
          QStringLiteral("Edit Pay rent"), QStringLiteral("Delete Pay rent"), QStringLiteral("Buy milk"),
          QStringLiteral("Edit Buy milk"), QStringLiteral("Snooze Buy milk"),
          QStringLiteral("Delete Buy milk")}) {
        EXPECT_TRUE(names.contains(expected)) << expected.toStdString() << " in\n"
                                              << names.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_LT(names.indexOf(QStringLiteral("New Task")), names.indexOf(QStringLiteral("Pay rent")));
    EXPECT_LT(names.indexOf(QStringLiteral("Pay rent")), names.indexOf(QStringLiteral("Buy milk")));

    // Edit from the row, Escape back to the row's Edit.
    ASSERT_TRUE(test::tabTo(page.get(), QStringLiteral("Edit Buy milk")));
    ui::PaintedRowList* rows = page->table()->rowList();
    QTest::keyClick(rows, Qt::Key_Space);
    ASSERT_NE(editorOf(*page), nullptr);
    EXPECT_EQ(editorOf(*page)->mode(), TaskEditorSheet::Mode::edit);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(page->editorSheet(), nullptr);
    EXPECT_TRUE(rows->hasFocus());
    EXPECT_TRUE(ui::showsFocusRing(rows));

    // Down to the next row, then complete it with its check box.
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Left);
    QTest::keyClick(rows, Qt::Key_Return);
    EXPECT_EQ(page->feedbackBar()->message(),
              QStringLiteral("Completed ") + isolatedText(QStringLiteral("Water plants")));

    // Create: "+" with Return, type, Tab to Save, Return.
    ASSERT_TRUE(test::tabTo(page.get(), QStringLiteral("New Task")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editorOf(*page) != nullptr; }, test::kGenerousWaitMs));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ring the vet"));
    ASSERT_TRUE(test::tabTo(page.get(), QStringLiteral("Save")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->editorSheet() == nullptr; }, test::kGenerousWaitMs));
    settle();
    QStringList titles = test::titles(page->table()->tasks());
    titles << page->nextActionCard()->task().title;
    EXPECT_TRUE(titles.contains(QStringLiteral("Ring the vet")))
        << titles.join(QLatin1Char(',')).toStdString();

    // Delete from the card.
    ASSERT_TRUE(test::tabTo(page.get(), QStringLiteral("Delete ") + page->nextActionCard()->task().title));
    const QString deleted = page->nextActionCard()->task().title;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->nextActionCard()->task().title != deleted; },
                                test::kGenerousWaitMs));
}

// "Pay rent" on the card, "Buy milk" and "Water plants" in the table.
TodoTaskList rentMilkAndPlants()
{
    return {todayTask(QStringLiteral("Pay rent")), todayTask(QStringLiteral("Buy milk")),
            todayTask(QStringLiteral("Water plants"))};
}

// What the keyboard is on: a view, or the part of the list row it walks, by its name.
QString focusedName()
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) {
        return {};
    }
    if (auto* list = qobject_cast<ui::PaintedRowList*>(focus)) {
        const QList<ui::PaintedRowPart> parts = list->rowParts(list->currentRow());
        if (list->currentPart() < 0) {
            // The row itself.
            QAccessibleInterface* row = ui::accessibleItem(list, list->currentRow());
            return row != nullptr ? row->text(QAccessible::Name) : QString();
        }
        return list->currentPart() < parts.size() ? parts[list->currentPart()].name : QString();
    }
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focus);
    return iface != nullptr ? iface->text(QAccessible::Name) : QString();
}

// The name of a row's button: "Delete Buy milk".
QString rowAction(TaskTableRow::Part part, const QString& title, const AppCopy& copy)
{
    return ui::actionOn(TaskTableRow::help(part, copy), title);
}

// Every action of a row, and of the card, names its task, whatever the title: a title held in the
// action's own words ("e" in "Delete", "Edit", "删" in "删除") is said after it all the same, in
// both languages.
TEST_F(TodayPageTest, EveryRowActionNamesItsTaskWhateverTheTitle)
{
    const QStringList titles{QStringLiteral("e"), QStringLiteral("Edit"), QString::fromUtf8("删"),
                             QStringLiteral("Pay rent")};
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        SCOPED_TRACE(languageSuffix(lang).toStdString());
        const AppCopy copy{lang};
        // The card shows one task and the table the others: each title once on the card.
        for (const QString& onCard : titles) {
            SCOPED_TRACE(onCard.toStdString());
            TodoTaskList seed{
                todayTask(onCard, [](TodoTask& task) { task.priority = TodoTaskPriority::High; })};
            for (const QString& title : titles) {
                if (title != onCard) {
                    seed.push_back(todayTask(title));
                }
            }
            auto page = startPage(lang, std::move(seed));
            EXPECT_EQ(page->nextActionCard()->editButton()->accessibleName(),
                      rowAction(TaskTableRow::Part::edit, onCard, copy));
            EXPECT_EQ(page->nextActionCard()->deleteButton()->accessibleName(),
                      rowAction(TaskTableRow::Part::remove, onCard, copy));
            for (const QString& title : titles) {
                if (title == onCard) {
                    continue;
                }
                const QList<test::AccessibleFound> rows =
                    test::findAccessible(page.get(), QAccessible::ListItem, title);
                ASSERT_EQ(rows.size(), 1) << title.toStdString();
                QStringList buttons;
                for (int i = 0; i < rows.first().iface->childCount(); ++i) {
                    QAccessibleInterface* part = rows.first().iface->child(i);
                    if (part->role() == QAccessible::Button) {
                        buttons << part->text(QAccessible::Name);
                    }
                }
                const QStringList expected{rowAction(TaskTableRow::Part::edit, title, copy),
                                           rowAction(TaskTableRow::Part::snooze, title, copy),
                                           rowAction(TaskTableRow::Part::remove, title, copy)};
                EXPECT_EQ(buttons, expected) << title.toStdString();
                for (const QString& name : buttons) {
                    EXPECT_TRUE(name.endsWith(QLatin1Char(' ') + title)) << name.toStdString();
                }
            }
        }
    }
}

// Complete, Snooze and Delete from the keyboard leave the focus on the row of the task acted on
// itself, never on a control: a late Return or Space acts on no task. A deleted task's place goes
// to the row now there (the row above when the last went); the card's actions land on the table
// too (its circle would complete the next task); with no rows left the focus ends on the tab.
TEST_F(TodayPageTest, RowActionsFromTheKeyboardLeaveTheFocusOnTheRowItself)
{
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        const AppCopy copy{lang};
        const std::string suffix = languageSuffix(lang).toStdString();
        auto page =
            startPage(lang, {todayTask(QStringLiteral("Pay rent")), todayTask(QStringLiteral("Buy milk")),
                             todayTask(QStringLiteral("Water plants")), todayTask(QStringLiteral("Call mum")),
                             todayTask(QStringLiteral("Fix the tap"))});
        ui::PaintedRowList* rows = page->table()->rowList();
        const auto idOf = [this](const QString& title) {
            for (const TodoTask& task : services->store.tasks()) {
                if (task.title == title) {
                    return task.id;
                }
            }
            return QUuid();
        };
        // The keyboard on the row of `title` itself, with its ring showing.
        const auto onRowOf = [&](const QString& title) {
            return QApplication::focusWidget() == rows && rows->currentPart() == -1 &&
                   page->table()->tasks()[rows->currentRow()].id == idOf(title) && ui::showsFocusRing(rows);
        };
        // Return, Enter and Space there, past the guard of the last change: no task changes.
        const auto lateKeysChangeNothing = [&] {
            services->clock.advance(1s);
            const TodoTaskList before = services->store.tasks();
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
                QTest::keyClick(QApplication::focusWidget(), key);
                settle();
            }
            return services->store.tasks() == before;
        };

        // A row in the middle deleted: the next row, itself.
        ASSERT_TRUE(
            test::tabTo(page.get(), rowAction(TaskTableRow::Part::remove, QStringLiteral("Buy milk"), copy)))
            << suffix;
        QTest::keyClick(rows, Qt::Key_Return);
        settle();
        EXPECT_TRUE(services->store.tasks()[1].isDeleted()) << suffix;
        EXPECT_TRUE(onRowOf(QStringLiteral("Water plants"))) << suffix;
        EXPECT_EQ(focusedName(), QStringLiteral("Water plants")) << suffix;
        EXPECT_TRUE(lateKeysChangeNothing()) << suffix;

        // Snoozed: the snoozed task's row, wherever it now stands. Right reaches its parts again.
        QTest::keyClick(rows, Qt::Key_Right);
        ASSERT_EQ(focusedName(), QStringLiteral("Water plants")) << suffix;
        ASSERT_EQ(rows->currentPart(), 0) << suffix;
        QTest::keyClick(rows, Qt::Key_Right);
        QTest::keyClick(rows, Qt::Key_Right);
        ASSERT_EQ(focusedName(), rowAction(TaskTableRow::Part::snooze, QStringLiteral("Water plants"), copy))
            << suffix;
        QTest::keyClick(rows, Qt::Key_Return);
        settle();
        EXPECT_EQ(services->store.tasks()[2].status, TodoTaskStatus::Snoozed) << suffix;
        if (page->nextActionCard()->task().title == QStringLiteral("Water plants")) {
            // Now due first, it went to the card: the row now in its place, itself.
            EXPECT_EQ(QApplication::focusWidget(), rows) << suffix;
            EXPECT_EQ(rows->currentPart(), -1) << suffix;
        } else {
            EXPECT_TRUE(onRowOf(QStringLiteral("Water plants"))) << suffix;
        }
        EXPECT_TRUE(lateKeysChangeNothing()) << suffix;

        // Completed with the check box: the task's row among the recently done.
        services->clock.advance(1s);
        ASSERT_TRUE(test::arrowTo(page.get(), rows, QStringLiteral("Call mum"))) << suffix;
        QTest::keyClick(rows, Qt::Key_Space);
        settle();
        EXPECT_EQ(services->store.tasks()[3].status, TodoTaskStatus::Done) << suffix;
        EXPECT_TRUE(onRowOf(QStringLiteral("Call mum"))) << suffix;
        EXPECT_TRUE(lateKeysChangeNothing()) << suffix;

        // The last row deleted: the row above, now the last.
        const QString last = page->table()->tasks().at(page->table()->tasks().size() - 1).title;
        const QString before = page->table()->tasks()[page->table()->tasks().size() - 2].title;
        ASSERT_TRUE(test::arrowTo(page.get(), rows, rowAction(TaskTableRow::Part::remove, last, copy)))
            << suffix;
        QTest::keyClick(rows, Qt::Key_Return);
        settle();
        EXPECT_TRUE(onRowOf(before)) << suffix;
        EXPECT_TRUE(lateKeysChangeNothing()) << suffix;

        // The card completed: the next task comes into it, the keyboard goes to the completed
        // task's row rather than to the circle that would complete the next one.
        services->clock.advance(1s);
        const QString card = page->nextActionCard()->task().title;
        page->nextActionCard()->completeButton()->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), page->nextActionCard()->completeButton()) << suffix;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        EXPECT_NE(page->nextActionCard()->task().title, card) << suffix;
        EXPECT_NE(QApplication::focusWidget(), page->nextActionCard()->completeButton()) << suffix;
        EXPECT_TRUE(onRowOf(card)) << suffix << ": focus on " << focusedName().toStdString();
        EXPECT_TRUE(lateKeysChangeNothing()) << suffix;

        // Every task deleted from the card, then every row: the focus ends on the selected tab.
        while (page->nextActionCard()->isVisible()) {
            services->clock.advance(1s);
            const QString title = page->nextActionCard()->task().title;
            ASSERT_TRUE(test::tabTo(page.get(), rowAction(TaskTableRow::Part::remove, title, copy)))
                << suffix;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            settle();
            ASSERT_NE(QApplication::focusWidget(), nullptr) << suffix;
            EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget())) << suffix;
            EXPECT_TRUE(lateKeysChangeNothing()) << suffix;
        }
        while (page->table()->isShowingTable()) {
            services->clock.advance(1s);
            ASSERT_TRUE(test::arrowTo(
                page.get(), rows,
                rowAction(TaskTableRow::Part::remove, page->table()->tasks().constFirst().title, copy)))
                << suffix;
            QTest::keyClick(rows, Qt::Key_Return);
            settle();
        }
        EXPECT_EQ(QApplication::focusWidget(), page->tabBar()->button(TaskSourceTab::All)) << suffix;
    }
}

// After a keyboard action the feedback bar's Undo is one Tab away: Tab from where the focus
// landed reaches it (a screen reader finds it shown, with real extents), Shift+Tab goes back,
// Tab from it goes on as before, and Return takes the deletion back and gives the focus back.
TEST_F(TodayPageTest, UndoIsOneTabAwayWhileTheMessageShows)
{
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        const AppCopy copy{lang};
        const std::string suffix = languageSuffix(lang).toStdString();
        auto page = startPage(lang, rentMilkAndPlants());
        ui::PaintedRowList* rows = page->table()->rowList();
        QAbstractButton* undo = page->feedbackBar()->undoButton();

        ASSERT_TRUE(
            test::tabTo(page.get(), rowAction(TaskTableRow::Part::remove, QStringLiteral("Buy milk"), copy)))
            << suffix;
        QTest::keyClick(rows, Qt::Key_Return);
        settle();
        ASSERT_TRUE(page->feedbackBar()->isVisible()) << suffix;
        ASSERT_EQ(focusedName(), QStringLiteral("Water plants")) << suffix;

        QTest::keyClick(rows, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), undo) << suffix;
        EXPECT_EQ(focusedName(), copy.pick("Undo", "撤销")) << suffix;
        EXPECT_TRUE(ui::showsFocusRing(undo)) << suffix;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(undo);
        ASSERT_NE(iface, nullptr);
        EXPECT_FALSE(iface->state().invisible) << suffix;
        EXPECT_TRUE(iface->state().focusable) << suffix;
        EXPECT_TRUE(iface->state().focused) << suffix;
        EXPECT_FALSE(iface->rect().isEmpty()) << suffix;
        EXPECT_TRUE(QRect(page->mapToGlobal(QPoint(0, 0)), page->size()).contains(iface->rect())) << suffix;
        settle();
        test::writeRenderIfRequested(test::renderWidget(*page),
                                     QStringLiteral("today-feedback-undo-focus-") + languageSuffix(lang));

        // Back to the row, and on past Undo to the row's first control.
        QTest::keyClick(undo, Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), rows) << suffix;
        EXPECT_EQ(focusedName(), QStringLiteral("Water plants")) << suffix;
        EXPECT_EQ(rows->currentPart(), -1) << suffix;
        QTest::keyClick(rows, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), undo) << suffix;
        QTest::keyClick(undo, Qt::Key_Tab);
        EXPECT_EQ(focusedName(), QStringLiteral("Water plants")) << suffix;
        EXPECT_EQ(rows->currentPart(), 0) << suffix;

        // Return on Undo: the task is back, the bar gone, the focus where the keyboard was.
        QTest::keyClick(rows, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), undo) << suffix;
        QTest::keyClick(undo, Qt::Key_Return);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !page->feedbackBar()->isVisible(); }, test::kGenerousWaitMs));
        EXPECT_FALSE(services->store.tasks()[1].isDeleted()) << suffix;
        EXPECT_EQ(QApplication::focusWidget(), rows) << suffix;

        // The message outlives nobody: with the focus on Undo when its 2 s end, the focus goes
        // back to the completed task's row itself, where a Return meant for Undo acts on no task.
        services->clock.advance(1s);
        ASSERT_EQ(focusedName(), QStringLiteral("Water plants")) << suffix;
        QTest::keyClick(rows, Qt::Key_Space);
        settle();
        ASSERT_TRUE(page->feedbackBar()->isVisible()) << suffix;
        const QString landed = focusedName();
        EXPECT_EQ(landed, QStringLiteral("Water plants")) << suffix;
        QTest::keyClick(rows, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), undo) << suffix;
        services->clock.advance(2s);
        EXPECT_FALSE(page->feedbackBar()->isVisible()) << suffix;
        EXPECT_EQ(QApplication::focusWidget(), rows) << suffix;
        EXPECT_EQ(focusedName(), landed) << suffix;
        EXPECT_EQ(rows->currentPart(), -1) << suffix;
        const TodoTaskList before = services->store.tasks();
        QTest::keyClick(rows, Qt::Key_Return);
        settle();
        EXPECT_EQ(services->store.tasks(), before) << suffix;
        EXPECT_FALSE(page->feedbackBar()->isVisible()) << suffix;
    }
}

// A screen reader hears each message: the bar is a notification named by its text, shown
// while the message lasts, with Undo inside it; a newer message in its place is announced too.
TEST_F(TodayPageTest, TheFeedbackMessageIsANotificationForAScreenReader)
{
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        const AppCopy copy{lang};
        const std::string suffix = languageSuffix(lang).toStdString();
        auto page =
            startPage(lang, {todayTask(QStringLiteral("Pay rent")), todayTask(QStringLiteral("Buy milk"))});
        EXPECT_TRUE(test::findAccessible(page.get(), QAccessible::Notification).isEmpty()) << suffix;
        QSignalSpy announced(page->feedbackBar(), &TaskFeedbackBar::announced);
        page->nextActionCard()->completeButton()->click();
        EXPECT_EQ(announced.size(), 1) << suffix;
        const QString completed =
            copy.pick("Completed ", "已完成 ") + isolatedText(QStringLiteral("Pay rent"));
        const QList<test::AccessibleFound> shown =
            test::findAccessible(page.get(), QAccessible::Notification, completed);
        ASSERT_EQ(shown.size(), 1) << suffix;
        EXPECT_FALSE(shown.first().iface->rect().isEmpty()) << suffix;
        const QList<test::AccessibleFound> undo =
            test::findAccessible(page.get(), QAccessible::Button, copy.pick("Undo", "撤销"));
        ASSERT_EQ(undo.size(), 1) << suffix;
        EXPECT_EQ(undo.first().iface->parent()->role(), QAccessible::Notification) << suffix;
        EXPECT_FALSE(undo.first().iface->rect().isEmpty()) << suffix;
        EXPECT_EQ(test::describeProblems(test::auditAccessibleTree(page.get())).toStdString(), "") << suffix;

        // A deletion replaces the message: announced again, and the new text is what is found.
        const QString milk = page->nextActionCard()->task().title;
        page->nextActionCard()->deleteButton()->click();
        ASSERT_EQ(announced.size(), 2) << suffix;
        EXPECT_EQ(announced.last().first().toString(), copy.pick("Deleted ", "已删除 ") + isolatedText(milk))
            << suffix;
        EXPECT_EQ(test::findAccessible(page.get(), QAccessible::Notification,
                                       copy.pick("Deleted ", "已删除 ") + isolatedText(milk))
                      .size(),
                  1)
            << suffix;
        services->clock.advance(2s);
        EXPECT_TRUE(test::findAccessible(page.get(), QAccessible::Notification).isEmpty()) << suffix;
    }
}

// A screen reader hears the message of the change just made, never the one before, and the
// focus event that follows names the task acted on, never another row, in both languages.
// Disabled until the event log is seen to capture events under the offscreen platform.
TEST_F(TodayPageTest, AScreenReaderHearsTheCurrentMessageAndTheRowActedOn)
{
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        const AppCopy copy{lang};
        const std::string suffix = languageSuffix(lang).toStdString();
        // All due soon: a snoozed task, due later, stays in the table.
        const QStringList titles{QStringLiteral("Pay rent"), QStringLiteral("Buy milk"),
                                 QStringLiteral("Water plants")};
        TodoTaskList seed;
        for (const QString& title : titles) {
            seed << todayTask(title, [](TodoTask& task) { task.dueAt = secondsFromNow(300); });
        }
        auto page = startPage(lang, seed);
        ui::PaintedRowList* rows = page->table()->rowList();
        test::AccessibleEventLog log;
        qsizetype from = 0;
        // What was said since `from`: the message bar is named `message` before it shows when a
        // screen reader was told of it (it says the name it last heard for an element) and says
        // nothing else; the
        // focus events name `task` (its row or one of its controls) and no other task, each under
        // the name the element last had.
        const auto heard = [&](const QString& message, const QString& task, bool shownAgain) {
            const QList<test::AccessibleEventLog::Entry>& entries = log.entries();
            QStringList faults;
            qsizetype renamed = -1;
            qsizetype shown = -1;
            for (qsizetype i = from; i < entries.size(); ++i) {
                const test::AccessibleEventLog::Entry& entry = entries[i];
                if (entry.role == QAccessible::Notification && entry.type != QAccessible::ObjectHide &&
                    entry.type != QAccessible::ObjectDestroyed) {
                    if (entry.name != message) {
                        faults << QStringLiteral("message heard as \"%1\"").arg(entry.name);
                    }
                    if (entry.type == QAccessible::NameChanged && renamed < 0) {
                        renamed = i;
                    }
                    if (entry.type == QAccessible::ObjectShow) {
                        shown = i;
                    }
                }
            }
            // A bar that was hidden is shown by Qt, whose own event is not in the log: a reader
            // that was never told of the bar reads its name as it appears, one that was is told
            // the new name first. One shown again in place is announced by the page.
            bool toldBefore = false;
            for (qsizetype i = 0; i < from; ++i) {
                toldBefore = toldBefore || entries[i].role == QAccessible::Notification;
            }
            if ((renamed < 0 && (toldBefore || shownAgain)) || (shown >= 0 && shown < renamed) ||
                (shownAgain && shown < 0)) {
                faults << QStringLiteral("the message was not renamed before it showed");
            }
            bool named = false;
            for (qsizetype i = from; i < entries.size(); ++i) {
                const test::AccessibleEventLog::Entry& entry = entries[i];
                if (entry.type != QAccessible::Focus) {
                    continue;
                }
                named = named || entry.name == task;
                for (const QString& other : titles) {
                    if (other != task && entry.name.contains(other)) {
                        faults << QStringLiteral("focus on \"%1\"").arg(entry.name);
                    }
                }
                for (qsizetype j = i - 1; j >= 0; --j) {
                    if (entries[j].id == entry.id) {
                        if (entries[j].name != entry.name) {
                            faults << QStringLiteral("focus on \"%1\", known as \"%2\"")
                                          .arg(entry.name, entries[j].name);
                        }
                        break;
                    }
                }
            }
            if (!named) {
                faults << QStringLiteral("focus never named the task");
            }
            return faults.join(QLatin1Char('\n')).toStdString();
        };

        ASSERT_TRUE(test::arrowTo(page.get(), rows, QStringLiteral("Buy milk"))) << suffix;
        from = log.entries().size();
        QTest::keyClick(rows, Qt::Key_Space);
        settle();
        EXPECT_EQ(heard(copy.pick("Completed ", "已完成 ") + isolatedText(QStringLiteral("Buy milk")),
                        QStringLiteral("Buy milk"), false),
                  "")
            << suffix;

        // A snooze while the completion's message still shows.
        services->clock.advance(1s);
        ASSERT_TRUE(test::arrowTo(
            page.get(), rows, rowAction(TaskTableRow::Part::snooze, QStringLiteral("Water plants"), copy)))
            << suffix;
        from = log.entries().size();
        QTest::keyClick(rows, Qt::Key_Return);
        settle();
        EXPECT_EQ(heard(copy.snoozedTask(isolatedText(QStringLiteral("Water plants"))),
                        QStringLiteral("Water plants"), true),
                  "")
            << suffix;
        EXPECT_EQ(test::findAccessible(page.get(), QAccessible::Notification,
                                       copy.snoozedTask(isolatedText(QStringLiteral("Water plants"))))
                      .size(),
                  1)
            << suffix;
    }
}

// After a change made to a task from the keyboard (complete, snooze, delete, the message's Undo,
// Edit > Undo; from a row or from the card) a screen reader hears of the focus once: the row the
// keyboard rests on (after a delete, the row now in its place), never the list that holds the
// rows, and never an element that is gone by the time it asks after it.
TEST_F(TodayPageTest, AChangeToATaskIsHeardOnceOnTheRowTheFocusRestsOn)
{
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        const AppCopy copy{lang};
        const std::string suffix = languageSuffix(lang).toStdString();
        auto page =
            startPage(lang, {todayTask(QStringLiteral("Pay rent")), todayTask(QStringLiteral("Buy milk")),
                             todayTask(QStringLiteral("Water plants")), todayTask(QStringLiteral("Call mum")),
                             todayTask(QStringLiteral("Fix the tap"))});
        ui::PaintedRowList* rows = page->table()->rowList();
        test::AccessibleEventLog log;
        qsizetype from = 0;
        // "" when, since `from`, the focus was heard exactly once, on the row the keyboard is on
        // itself now, by that row's name, and that element is still there.
        const auto heardOnceOnTheRow = [&] {
            QStringList faults;
            if (QApplication::focusWidget() != rows || rows->currentPart() != -1) {
                faults
                    << QStringLiteral("the keyboard is not on a row itself but on \"%1\"").arg(focusedName());
            }
            QAccessibleInterface* row = ui::accessibleItem(rows, rows->currentRow());
            const QString resting = row != nullptr ? row->text(QAccessible::Name) : QString();
            const QList<test::AccessibleEventLog::Entry>& entries = log.entries();
            int heard = 0;
            for (qsizetype i = from; i < entries.size(); ++i) {
                const test::AccessibleEventLog::Entry& entry = entries[i];
                if (entry.type != QAccessible::Focus) {
                    continue;
                }
                ++heard;
                if (entry.role != QAccessible::ListItem || entry.name != resting) {
                    faults << QStringLiteral("focus heard on \"%1\" (role %2), the keyboard rests on \"%3\"")
                                  .arg(entry.name)
                                  .arg(static_cast<int>(entry.role))
                                  .arg(resting);
                }
                QAccessibleInterface* now = QAccessible::accessibleInterface(entry.id);
                if (now == nullptr || !now->isValid() || now->text(QAccessible::Name) != entry.name ||
                    !now->state().focused) {
                    faults << QStringLiteral("focus heard on \"%1\", an element no longer there")
                                  .arg(entry.name);
                }
            }
            if (heard != 1) {
                faults << QStringLiteral("the focus was heard %1 times").arg(heard);
            }
            return faults.join(QLatin1Char('\n')).toStdString();
        };
        // Presses `key` on what the keyboard is on.
        const auto press = [&](Qt::Key key) {
            from = log.entries().size();
            QTest::keyClick(QApplication::focusWidget(), key);
            settle();
        };
        const auto editUndo = [&] {
            from = log.entries().size();
            ASSERT_TRUE(ui::UndoTarget::undoIn(page.get()));
            settle();
        };

        // From a row: complete, and Edit > Undo.
        ASSERT_TRUE(test::arrowTo(page.get(), rows, QStringLiteral("Buy milk"))) << suffix;
        press(Qt::Key_Space);
        ASSERT_EQ(services->store.tasks()[1].status, TodoTaskStatus::Done) << suffix;
        EXPECT_EQ(heardOnceOnTheRow(), "") << suffix << " complete";
        editUndo();
        ASSERT_EQ(services->store.tasks()[1].status, TodoTaskStatus::Todo) << suffix;
        EXPECT_EQ(heardOnceOnTheRow(), "") << suffix << " Edit > Undo of a completion";

        // Snooze.
        services->clock.advance(1s);
        ASSERT_TRUE(test::arrowTo(
            page.get(), rows, rowAction(TaskTableRow::Part::snooze, QStringLiteral("Water plants"), copy)))
            << suffix;
        press(Qt::Key_Return);
        ASSERT_EQ(services->store.tasks()[2].status, TodoTaskStatus::Snoozed) << suffix;
        EXPECT_EQ(heardOnceOnTheRow(), "") << suffix << " snooze";

        // Delete, and the message's Undo.
        services->clock.advance(1s);
        ASSERT_TRUE(test::arrowTo(page.get(), rows,
                                  rowAction(TaskTableRow::Part::remove, QStringLiteral("Call mum"), copy)))
            << suffix;
        press(Qt::Key_Return);
        ASSERT_TRUE(services->store.tasks()[3].isDeleted()) << suffix;
        EXPECT_EQ(heardOnceOnTheRow(), "") << suffix << " delete";
        QTest::keyClick(rows, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), page->feedbackBar()->undoButton()) << suffix;
        // Return presses the button as a click would look, a moment later.
        press(Qt::Key_Return);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !services->store.tasks()[3].isDeleted(); }, test::kGenerousWaitMs))
            << suffix;
        settle();
        EXPECT_EQ(heardOnceOnTheRow(), "") << suffix << " Undo of a deletion";

        // From the card: complete, delete, each taken back with Edit > Undo.
        for (const bool complete : {true, false}) {
            services->clock.advance(1s);
            const QString title = page->nextActionCard()->task().title;
            QAbstractButton* button =
                complete ? page->nextActionCard()->completeButton() : page->nextActionCard()->deleteButton();
            button->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), button) << suffix;
            press(Qt::Key_Space);
            ASSERT_NE(page->nextActionCard()->task().title, title) << suffix;
            EXPECT_EQ(heardOnceOnTheRow(), "") << suffix << (complete ? " card complete" : " card delete");
            editUndo();
            ASSERT_EQ(page->nextActionCard()->task().title, title) << suffix;
            EXPECT_EQ(heardOnceOnTheRow(), "") << suffix
                                               << (complete ? " Edit > Undo of the card's completion"
                                                            : " Edit > Undo of the card's deletion");
        }
    }
}

// Edit > Undo takes back the page's last change only where the page is in reach: in a text
// field it undoes the typing first, and under an open editor it leaves the page alone.
TEST_F(TodayPageTest, EditUndoReachesThePageOnlyWhenNothingCoversIt)
{
    start(rentMilkAndPlants());
    auto page = makePage();
    QApplication::setActiveWindow(page.get());
    page->nextActionCard()->deleteButton()->click();
    ASSERT_TRUE(page->actions().canUndo());
    EXPECT_TRUE(ui::UndoTarget::canUndoIn(page.get()));

    page->header()->createButton()->click();
    ASSERT_NE(editorOf(*page), nullptr);
    QLineEdit* title = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(title, nullptr);
    QTest::keyClicks(title, QStringLiteral("Ring"));
    EXPECT_TRUE(ui::UndoTarget::undoIn(page.get()));
    EXPECT_EQ(title->text(), QString());
    EXPECT_FALSE(ui::UndoTarget::canUndoIn(page.get()));
    EXPECT_FALSE(ui::UndoTarget::undoIn(page.get()));
    EXPECT_TRUE(services->store.tasks()[0].isDeleted());

    page->editorSheet()->dismiss();
    settle();
    EXPECT_TRUE(ui::UndoTarget::undoIn(page.get()));
    EXPECT_FALSE(services->store.tasks()[0].isDeleted());
    EXPECT_FALSE(ui::UndoTarget::canUndoIn(page.get()));
}

// Saving from a row's Edit gives the focus back to that row's Edit, not to its check box; the
// same for the card's Edit.
TEST_F(TodayPageTest, SaveFromARowsEditReturnsToItsEdit)
{
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        const AppCopy copy{lang};
        const std::string suffix = languageSuffix(lang).toStdString();
        auto page = startPage(lang, rentMilkAndPlants());
        ui::PaintedRowList* rows = page->table()->rowList();
        ASSERT_TRUE(test::arrowTo(page.get(), rows,
                                  rowAction(TaskTableRow::Part::edit, QStringLiteral("Water plants"), copy)))
            << suffix;
        QTest::keyClick(rows, Qt::Key_Space);
        ASSERT_NE(editorOf(*page), nullptr) << suffix;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" twice"));
        ASSERT_TRUE(test::tabTo(page.get(), copy.pick("Save", "保存"))) << suffix;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->editorSheet() == nullptr; }, test::kGenerousWaitMs));
        settle();
        const QString edit = rowAction(TaskTableRow::Part::edit, QStringLiteral("Water plants twice"), copy);
        EXPECT_EQ(QApplication::focusWidget(), rows) << suffix;
        EXPECT_EQ(focusedName(), edit) << suffix;
        // The row is busy for a moment; then its Edit is there to press again.
        services->clock.advance(200ms);
        settle();
        EXPECT_EQ(focusedName(), edit) << suffix;
        EXPECT_TRUE(rows->rowParts(rows->currentRow())[rows->currentPart()].enabled) << suffix;
        EXPECT_TRUE(ui::showsFocusRing(rows)) << suffix;
        QTest::keyClick(rows, Qt::Key_Return);
        ASSERT_NE(editorOf(*page), nullptr) << suffix;
        EXPECT_EQ(editorOf(*page)->titleField()->text(), QStringLiteral("Water plants twice")) << suffix;
        page->editorSheet()->dismiss();
        settle();

        // The card's Edit: the spinner hides it while the change settles, then it has the focus.
        ASSERT_TRUE(
            test::tabTo(page.get(), rowAction(TaskTableRow::Part::edit, QStringLiteral("Pay rent"), copy)))
            << suffix;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        ASSERT_NE(editorOf(*page), nullptr) << suffix;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" today"));
        ASSERT_TRUE(test::tabTo(page.get(), copy.pick("Save", "保存"))) << suffix;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->editorSheet() == nullptr; }, test::kGenerousWaitMs));
        services->clock.advance(200ms);
        settle();
        EXPECT_EQ(QApplication::focusWidget(), page->nextActionCard()->editButton()) << suffix;
        EXPECT_TRUE(ui::showsFocusRing(page->nextActionCard()->editButton())) << suffix;
        EXPECT_EQ(page->nextActionCard()->task().title, QStringLiteral("Pay rent today")) << suffix;

        settle();
    }
}

// The due choices are radio buttons of the group "Due" for a screen reader, the chosen one
// checked; the table's check column header is named.
TEST_F(TodayPageTest, TheDueChoicesAreRadioButtonsAndTheCheckColumnIsNamed)
{
    start({todayTask(QStringLiteral("Pay rent")), todayTask(QStringLiteral("Buy milk"))});
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        language.setLanguage(lang);
        const AppCopy copy{lang};
        const std::string suffix = languageSuffix(lang).toStdString();
        auto page = makePage();
        QApplication::setActiveWindow(page.get());

        const QList<test::AccessibleFound> headers =
            test::findAccessible(page.get(), QAccessible::ColumnHeader, copy.pick("Done", "完成"));
        ASSERT_EQ(headers.size(), 1) << suffix;
        EXPECT_FALSE(headers.first().iface->rect().isEmpty()) << suffix;

        ASSERT_TRUE(test::tabTo(page.get(), copy.pick("New Task", "新建任务"))) << suffix;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editorOf(*page) != nullptr; }, test::kGenerousWaitMs));
        const auto radio = [&](const QString& name) -> QAccessibleInterface* {
            const QList<test::AccessibleFound> found =
                test::findAccessible(page.get(), QAccessible::RadioButton, name);
            return found.size() == 1 ? found.first().iface : nullptr;
        };
        const QString today = copy.pick("Today", "今日");
        const QString tomorrow = copy.pick("Tomorrow", "明天");
        for (const QString& name : {today, tomorrow, copy.pick("Choose date and time", "选择日期和时间")}) {
            QAccessibleInterface* choice = radio(name);
            ASSERT_NE(choice, nullptr) << name.toStdString();
            EXPECT_TRUE(choice->state().checkable) << name.toStdString();
            EXPECT_FALSE(choice->state().checked) << name.toStdString();
            EXPECT_EQ(choice->parent()->role(), QAccessible::Grouping) << name.toStdString();
            EXPECT_EQ(choice->parent()->text(QAccessible::Name), copy.pick("Due", "截止")) << suffix;
        }
        EXPECT_TRUE(test::findAccessible(page.get(), QAccessible::Button, today).isEmpty()) << suffix;
        ASSERT_TRUE(test::tabTo(page.get(), tomorrow)) << suffix;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(radio(tomorrow)->state().checked) << suffix;
        EXPECT_FALSE(radio(today)->state().checked) << suffix;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(radio(today)->state().checked) << suffix;
        EXPECT_FALSE(radio(tomorrow)->state().checked) << suffix;
        EXPECT_EQ(test::describeProblems(test::auditAccessibleTree(page.get())).toStdString(), "") << suffix;
        page->editorSheet()->dismiss();
        settle();
    }
}

// The due-time popover from the keyboard alone: Space on "Choose date and time" opens it with
// the keyboard and its ring in the picker, the arrows change the date, Tab stays inside it,
// and Escape closes the popover alone, giving the focus back to the button that opened it.
TEST_F(TodayPageTest, TheDuePopoverWorksFromTheKeyboardAndEscapeClosesItAlone)
{
    start({todayTask(QStringLiteral("Pay rent"))});
    auto page = makePage();
    QApplication::setActiveWindow(page.get());
    for (const AppLanguage lang : {AppLanguage::English, AppLanguage::Chinese}) {
        language.setLanguage(lang);
        const AppCopy copy{lang};
        const std::string suffix = languageSuffix(lang).toStdString();
        ASSERT_TRUE(test::tabTo(page.get(), copy.pick("New Task", "新建任务"))) << suffix;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editorOf(*page) != nullptr; }, test::kGenerousWaitMs));
        const QPointer<ui::SheetPresenter> sheet = page->editorSheet();
        TaskEditorDueSelector* due = editorOf(*page)->dueSelector();
        const QString choose = copy.pick("Choose date and time", "选择日期和时间");
        ASSERT_TRUE(test::tabTo(page.get(), choose)) << suffix;
        ASSERT_EQ(QApplication::focusWidget(), due->chooseButton()) << suffix;

        QTest::keyClick(due->chooseButton(), Qt::Key_Space);
        ASSERT_TRUE(due->isCustomDuePopoverPresented()) << suffix;
        const DueTimePickerPopover popover = due->popover();
        EXPECT_EQ(QApplication::focusWidget(), popover.picker.data()) << suffix;
        EXPECT_TRUE(ui::showsFocusRing(popover.picker)) << suffix;
        EXPECT_EQ(ui::focusRingTarget(popover.picker), popover.picker.data()) << suffix;
        EXPECT_EQ(test::findAccessible(page.get(), QAccessible::Dialog, choose).size(), 1) << suffix;
        EXPECT_EQ(test::describeProblems(test::auditAccessibleTree(page.get())).toStdString(), "") << suffix;

        const QDateTime before = due->dueAt();
        QTest::keyClick(popover.picker, Qt::Key_Up);
        EXPECT_NE(due->dueAt().date(), before.date()) << suffix;
        EXPECT_TRUE(due->hasDueAt());

        // Tab walks the picker's parts and Confirm, and never leaves the popover.
        bool reachedConfirm = false;
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_TRUE(popover.popover->isAncestorOf(QApplication::focusWidget())) << suffix;
            reachedConfirm = reachedConfirm || QApplication::focusWidget() == popover.confirm;
        }
        EXPECT_TRUE(reachedConfirm) << suffix;

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        EXPECT_FALSE(due->isCustomDuePopoverPresented()) << suffix;
        ASSERT_TRUE(sheet != nullptr && sheet->isOpen()) << suffix;
        EXPECT_EQ(QApplication::focusWidget(), due->chooseButton()) << suffix;
        EXPECT_TRUE(ui::showsFocusRing(due->chooseButton())) << suffix;

        // Open again and confirm with Return: the picked time stays, the editor too.
        QTest::keyClick(due->chooseButton(), Qt::Key_Return);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return due->isCustomDuePopoverPresented(); }, test::kGenerousWaitMs));
        const QDateTime picked = due->dueAt();
        const QPointer<QAbstractButton> confirm = due->popover().confirm;
        while (QApplication::focusWidget() != confirm) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QTest::keyClick(confirm, Qt::Key_Return);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !due->isCustomDuePopoverPresented(); }, test::kGenerousWaitMs));
        settle();
        EXPECT_EQ(due->dueAt(), picked) << suffix;
        EXPECT_EQ(QApplication::focusWidget(), due->chooseButton()) << suffix;

        // A second Escape closes the editor.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        EXPECT_EQ(page->editorSheet(), nullptr) << suffix;
    }
}

// Tab in the editor follows the card as it reads: the fields, the footer's Cancel and Save,
// and the header's close button last before it comes round to the title again.
TEST_F(TodayPageTest, TabInTheEditorFollowsTheReadingOrder)
{
    start({todayTask(QStringLiteral("Pay rent"))});
    auto page = makePage();
    QApplication::setActiveWindow(page.get());
    page->nextActionCard()->editButton()->click();
    ASSERT_NE(editorOf(*page), nullptr);
    TaskEditorSheet* editor = editorOf(*page);
    ASSERT_EQ(QApplication::focusWidget(), editor->titleField()->input());
    QStringList names;
    for (const test::TabStop& stop : test::tabStops(page.get())) {
        names << stop.name;
    }
    const QStringList expected{QStringLiteral("Title"),
                               QStringLiteral("Notes"),
                               QStringLiteral("Today"),
                               QStringLiteral("Tomorrow"),
                               QStringLiteral("Choose date and time"),
                               QStringLiteral("Cancel"),
                               QStringLiteral("Save"),
                               QStringLiteral("Close")};
    qsizetype previous = -1;
    for (const QString& name : expected) {
        const qsizetype at = names.indexOf(name);
        EXPECT_GT(at, previous) << name.toStdString() << " in\n"
                                << names.join(QLatin1Char('\n')).toStdString();
        previous = at;
    }
    EXPECT_EQ(names.last(), QStringLiteral("Close")) << names.join(QLatin1Char('\n')).toStdString();
}

// The title box draws its own outline in the accent; its focus ring stands apart from it, with
// a light band between the two.
TEST_F(TodayPageTest, TheTitleBoxRingStandsApartFromItsOutline)
{
    start();
    auto page = makePage();
    QApplication::setActiveWindow(page.get());
    ASSERT_TRUE(test::tabTo(page.get(), QStringLiteral("New Task")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editorOf(*page) != nullptr; }, test::kGenerousWaitMs));
    TaskEditorInputField* title = editorOf(*page)->titleField();
    // Round the fields once, so the keyboard brought the focus to the title.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), title->input());
    ASSERT_TRUE(ui::showsFocusRing(title->input()));
    settle();
    const QImage image = page->grab().toImage();
    const QPoint middleLeft = title->mapTo(page.get(), QPoint(0, title->height() / 2));
    // Distance from white: the ring is drawn well outside the outline, the band between is pale.
    const auto tint = [&](int dx) {
        const QColor c = image.pixelColor(middleLeft + QPoint(dx, 0));
        return (255 - c.red()) + (255 - c.green()) + (255 - c.blue());
    };
    const int ring = std::max({tint(-5), tint(-6), tint(-7)});
    const int band = std::min({tint(-2), tint(-3)});
    EXPECT_GT(ring, band + 60) << "ring " << ring << " band " << band;
    test::writeRenderIfRequested(image, QStringLiteral("editor-focus-title-en"));
}

} // namespace
} // namespace vellomark
