#include "App/MainWindowKeyboardTest.h"
#include "App/StartedAppTest.h"
#include "App/VellomarkApp.h"
#include "App/VellomarkCommands.h"
#include "App/VellomarkMainWindow.h"
#include "Core/KeychainAuthSessionProvider.h"
#include "Core/NotificationHub.h"
#include "Core/TaskStore.h"
#include "Core/VellomarkAPIConfig.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "FriendReminders/UI/FriendContactsPanel.h"
#include "FriendReminders/UI/FriendListParts.h"
#include "FriendReminders/UI/FriendPermissionCard.h"
#include "FriendReminders/UI/FriendQuietHoursEditorModal.h"
#include "FriendReminders/UI/FriendQuietTimeField.h"
#include "FriendReminders/UI/FriendReminderContactsModal.h"
#include "FriendReminders/UI/FriendReminderRecordFilterPicker.h"
#include "FriendReminders/UI/FriendReminderRecordRow.h"
#include "FriendReminders/UI/FriendReminderRecordsModal.h"
#include "FriendReminders/UI/FriendReminderRecordsPanel.h"
#include "FriendReminders/UI/FriendRemindersContent.h"
#include "MainWindow/DiagnosticsView.h"
#include "MainWindow/RootSidebar.h"
#include "MainWindow/RootView.h"
#include "MainWindow/SidebarItemButton.h"
#include "Settings/SettingsView.h"
#include "Today/NextActionCard.h"
#include "Today/TaskEditorInputField.h"
#include "Today/TaskEditorSheet.h"
#include "Today/TaskFeedbackBar.h"
#include "Today/TaskListTable.h"
#include "Today/TaskTableRow.h"
#include "Today/TodayListView.h"
#include "UI/Accessibility.h"
#include "UI/FocusRing.h"
#include "UI/KeyboardGroup.h"
#include "UI/LanguageSource.h"
#include "UI/LazyRowList.h"
#include "UI/PaintedRowList.h"
#include "UI/SheetPresenter.h"
#include "support/AccessibilityAudit.h"
#include "support/AccessibleEventLog.h"
#include "support/FakeFriendReminderBackend.h"
#include "support/KeyboardWalk.h"
#include "support/RenderOutput.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vellomark {
namespace {

// Replaces the store's tasks with plain ones of these titles, created an hour ago.
void seedTasks(TaskStore& store, const QStringList& titles)
{
    TodoTaskList tasks;
    for (const QString& title : titles) {
        TodoTask task;
        task.id = QUuid::createUuid();
        task.title = title;
        task.createdAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
        task.updatedAt = task.createdAt;
        tasks << task;
    }
    store.setTasks(tasks);
}

// New tasks bring a flight reminder, whose panel takes the activation on the offscreen platform
// (on X11 it never takes the keyboard): the window gets it back, its focus unchanged.
bool activateAgain(QWidget& window)
{
    QApplication::setActiveWindow(&window);
    return test::waitUntil([&window] { return QApplication::activeWindow() == &window; });
}

int deletedCount(const TaskStore& store)
{
    const TodoTaskList tasks = store.tasks();
    return static_cast<int>(
        std::count_if(tasks.cbegin(), tasks.cend(), [](const TodoTask& task) { return task.isDeleted(); }));
}

// Ctrl+N opens the editor for a new task from any page; a second Ctrl+N while it is open
// does nothing.
TEST_F(MainWindowKeyboardTest, CtrlNOpensTheNewTaskEditorOnTheTodayPageFromAnyPage)
{
    EXPECT_EQ(window().commands().newTaskAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    for (const RootView::Section from : {RootView::Section::today, RootView::Section::history,
                                         RootView::Section::settings, RootView::Section::diagnostics}) {
        root().select(from);
        settle();
        pressNewTask();
        EXPECT_EQ(root().section(), RootView::Section::today) << toRaw(from).toStdString();
        auto* today = qobject_cast<TodayListView*>(root().currentPage());
        ASSERT_NE(today, nullptr) << toRaw(from).toStdString();
        ASSERT_NE(today->editorSheet(), nullptr) << toRaw(from).toStdString();
        pressNewTask();
        EXPECT_EQ(windowSheets().size(), 1) << toRaw(from).toStdString();
        EXPECT_EQ(today->editorSheet(), windowSheets().constFirst());
        today->editorSheet()->dismiss();
        settle();
    }
}

// Ctrl+Z, the Edit menu's Undo, takes back the last completion or deletion made from the
// keyboard on the Today page while its message shows, in both languages, as the message's Undo
// (one Tab away) does; a snooze offers no undo; once the message is gone, Ctrl+Z changes nothing.
TEST_F(MainWindowKeyboardTest, CtrlZUndoesTheLastCompleteOrDeleteButNeverASnooze)
{
    using namespace std::chrono_literals;
    TaskStore& store = app->environment().taskStore();
    const auto seed = [&store](const QStringList& titles) { seedTasks(store, titles); };
    const auto stored = [&store](const QString& title) {
        for (const TodoTask& task : store.tasks()) {
            if (task.title == title) {
                return task;
            }
        }
        return TodoTask{};
    };
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        ui::LanguageSource::shared().setLanguage(language);
        const AppCopy copy{language};
        const std::string lang = language == AppLanguage::English ? "en" : "zh";
        EXPECT_EQ(window().commands().editMenu()->title(), copy.pick("Edit", "编辑")) << lang;
        EXPECT_EQ(window().commands().undoAction()->text(), copy.pick("Undo", "撤销")) << lang;
        EXPECT_EQ(window().commands().undoAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")))
            << lang;
        seed({QStringLiteral("Pay rent"), QStringLiteral("Buy milk"), QStringLiteral("Water plants")});
        root().select(RootView::Section::today);
        settle();
        auto* today = qobject_cast<TodayListView*>(root().currentPage());
        ASSERT_NE(today, nullptr) << lang;
        ui::PaintedRowList* rows = today->table()->rowList();
        // A task that becomes the first one brings a flight reminder, whose panel takes the
        // activation on the offscreen platform (on X11 it never takes the keyboard): the window
        // gets it back, its focus unchanged.
        const auto keepActive = [this] {
            QApplication::setActiveWindow(&window());
            return test::waitUntil([this] { return QApplication::activeWindow() == &window(); });
        };
        const auto pressUndo = [&keepActive] {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
            settle();
            return keepActive();
        };
        // Arrows to the named control of the task list, Space on it, the window active again.
        const auto press = [&](const QString& name) {
            fakes.clock.advance(1s); // past the guard of the task's last change
            if (!test::arrowTo(&window(), rows, name)) {
                return false;
            }
            QTest::keyClick(rows, Qt::Key_Space);
            settle();
            return keepActive();
        };
        const auto rowAction = [&copy](TaskTableRow::Part part, const QString& title) {
            return ui::actionOn(TaskTableRow::help(part, copy), title);
        };
        const QString milk = QStringLiteral("Buy milk");
        const QString plants = QStringLiteral("Water plants");
        // New tasks bring a flight reminder; the keyboard starts on the sidebar, as after choosing
        // the page there.
        ASSERT_TRUE(keepActive()) << lang;
        root().sidebar()->keyboardGroup()->tabStop()->setFocus(Qt::TabFocusReason);

        // Delete, then Ctrl+Z.
        ASSERT_TRUE(press(rowAction(TaskTableRow::Part::remove, milk))) << lang;
        ASSERT_TRUE(stored(milk).isDeleted()) << lang;
        EXPECT_TRUE(window().commands().undoAction()->isEnabled()) << lang;
        ASSERT_TRUE(pressUndo()) << lang;
        EXPECT_FALSE(stored(milk).isDeleted()) << lang;
        EXPECT_FALSE(today->feedbackBar()->isVisible()) << lang;

        // Delete, then Undo reached with Tab.
        ASSERT_TRUE(press(rowAction(TaskTableRow::Part::remove, milk))) << lang;
        ASSERT_TRUE(stored(milk).isDeleted()) << lang;
        ASSERT_TRUE(test::tabTo(&window(), copy.pick("Undo", "撤销"), 3)) << lang;
        EXPECT_EQ(QApplication::focusWidget(), today->feedbackBar()->undoButton()) << lang;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        EXPECT_FALSE(stored(milk).isDeleted()) << lang;
        EXPECT_TRUE(today->isAncestorOf(QApplication::focusWidget())) << lang;

        // Complete with the check box, then Ctrl+Z.
        ASSERT_TRUE(press(plants)) << lang;
        ASSERT_EQ(stored(plants).status, TodoTaskStatus::Done) << lang;
        ASSERT_TRUE(pressUndo()) << lang;
        EXPECT_EQ(stored(plants).status, TodoTaskStatus::Todo) << lang;

        // Snooze (no Undo button), then Ctrl+Z: the snooze stands and its message stays; a
        // delete right after is still taken back.
        ASSERT_TRUE(press(rowAction(TaskTableRow::Part::snooze, plants))) << lang;
        const TodoTask snoozed = stored(plants);
        ASSERT_EQ(snoozed.status, TodoTaskStatus::Snoozed) << lang;
        EXPECT_FALSE(today->feedbackBar()->undoButton()->isVisible()) << lang;
        ASSERT_TRUE(pressUndo()) << lang;
        EXPECT_EQ(stored(plants), snoozed) << lang;
        EXPECT_TRUE(today->feedbackBar()->isVisible()) << lang;
        ASSERT_TRUE(press(rowAction(TaskTableRow::Part::remove, milk))) << lang;
        ASSERT_TRUE(pressUndo()) << lang;
        EXPECT_FALSE(stored(milk).isDeleted()) << lang;
        EXPECT_EQ(stored(plants), snoozed) << lang;

        // After the message's 2 s, Ctrl+Z takes nothing back.
        ASSERT_TRUE(press(rowAction(TaskTableRow::Part::remove, milk))) << lang;
        fakes.clock.advance(2s);
        EXPECT_FALSE(today->feedbackBar()->isVisible()) << lang;
        ASSERT_TRUE(pressUndo()) << lang;
        EXPECT_TRUE(stored(milk).isDeleted()) << lang;
    }
}

// The sidebar is one Tab stop; the arrows move along it and Space or Return shows the page.
TEST_F(MainWindowKeyboardTest, TheSidebarArrowsMoveAndSpaceOrReturnShowsThePage)
{
    RootSidebar& sidebar = *root().sidebar();
    ui::KeyboardGroup& group = *sidebar.keyboardGroup();
    ASSERT_EQ(group.tabStop(), sidebar.button(RootView::Section::today));
    group.tabStop()->setFocus(Qt::TabFocusReason);
    const struct {
        Qt::Key key;
        RootView::Section focused;
        RootView::Section shown;
    } steps[] = {
        {Qt::Key_Down, RootView::Section::history, RootView::Section::today},
        {Qt::Key_Return, RootView::Section::history, RootView::Section::history},
        {Qt::Key_Down, RootView::Section::settings, RootView::Section::history},
        {Qt::Key_Space, RootView::Section::settings, RootView::Section::settings},
        {Qt::Key_End, RootView::Section::friendReminders, RootView::Section::settings},
        {Qt::Key_Down, RootView::Section::friendReminders, RootView::Section::settings},
        {Qt::Key_Home, RootView::Section::today, RootView::Section::settings},
        {Qt::Key_Up, RootView::Section::today, RootView::Section::settings},
        {Qt::Key_Enter, RootView::Section::today, RootView::Section::today},
    };
    int at = 0;
    for (const auto& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        settle();
        EXPECT_EQ(QApplication::focusWidget(), sidebar.button(step.focused)) << "step " << at;
        // Return presses the button as a click does, after a short animation.
        EXPECT_TRUE(test::waitUntil([&] { return root().section() == step.shown; }))
            << "step " << at << ": " << toRaw(root().section()).toStdString();
        ++at;
    }
    EXPECT_TRUE(ui::showsFocusRing(sidebar.button(RootView::Section::today)));
    test::writeRenderIfRequested(test::renderWidget(window()), QStringLiteral("shell-focus-sidebar-en"));
    // Leaving the group and coming back lands on the page shown.
    EXPECT_EQ(group.tabStop(), sidebar.button(RootView::Section::today));
}

// Ctrl+Shift+D opens Diagnostics with the keyboard in it: the focus (and what a screen reader
// is told has it) moves from the sidebar to the page's Copy button, in both languages.
TEST_F(MainWindowKeyboardTest, CtrlShiftDPutsTheFocusInDiagnostics)
{
    RootSidebar& sidebar = *root().sidebar();
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        ui::LanguageSource::shared().setLanguage(language);
        const std::string lang = language == AppLanguage::English ? "en" : "zh";
        root().select(RootView::Section::today);
        settle();
        sidebar.button(RootView::Section::today)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        settle();
        ASSERT_EQ(root().section(), RootView::Section::diagnostics) << lang;
        auto* diagnostics = qobject_cast<DiagnosticsView*>(root().currentPage());
        ASSERT_NE(diagnostics, nullptr) << lang;
        EXPECT_EQ(QApplication::focusWidget(), diagnostics->copyButton()) << lang;
        EXPECT_TRUE(ui::showsFocusRing(diagnostics->copyButton())) << lang;
        // What a screen reader asks the window for: the element with the focus.
        QAccessibleInterface* windowElement = QAccessible::queryAccessibleInterface(&window());
        ASSERT_NE(windowElement, nullptr) << lang;
        QAccessibleInterface* focused = windowElement->focusChild();
        ASSERT_NE(focused, nullptr) << lang;
        EXPECT_EQ(focused->object(), diagnostics->copyButton()) << lang;
        EXPECT_FALSE(focused->text(QAccessible::Name).isEmpty()) << lang;
    }
}

// The guide is modal: a command that comes while it is open changes only the page behind it.
// Ctrl+Shift+D and Ctrl+T switch the page, but the focus, and the element a screen reader is
// told has it, stay on the guide's control, and nothing is announced from behind it; Space and
// Tab then act in the guide (no report is copied, Tab never reaches the sidebar). Ctrl+N opens
// no editor and Ctrl+Z takes back nothing of the page behind.
TEST_F(MainWindowKeyboardTest, CommandsUnderTheGuideChangeOnlyThePageBehindIt)
{
    TaskStore& store = app->environment().taskStore();
    seedTasks(store, {QStringLiteral("Pay rent"), QStringLiteral("Buy milk")});
    root().select(RootView::Section::today);
    settle();
    auto* today = qobject_cast<TodayListView*>(root().currentPage());
    ASSERT_NE(today, nullptr);
    // A deletion that Ctrl+Z would take back on the page.
    today->nextActionCard()->deleteButton()->click();
    settle();
    ASSERT_TRUE(today->feedbackBar()->undoButton()->isVisible());
    ASSERT_EQ(deletedCount(store), 1);
    ASSERT_TRUE(activateAgain(window()));

    NotificationHub::defaultHub().post(NotificationName::showOnboardingGuide);
    settle();
    ui::SheetPresenter* guide = root().onboardingSheet();
    ASSERT_NE(guide, nullptr);
    QWidget* held = QApplication::focusWidget();
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(guide->isAncestorOf(held));
    QAccessibleInterface* windowElement = QAccessible::queryAccessibleInterface(&window());
    ASSERT_NE(windowElement, nullptr);
    test::AccessibleEventLog heard;

    const struct {
        const char* name;
        QKeyCombination key;
        RootView::Section shown;
    } steps[] = {
        {"Ctrl+Z", Qt::CTRL | Qt::Key_Z, RootView::Section::today},
        {"Ctrl+N", Qt::CTRL | Qt::Key_N, RootView::Section::today},
        {"Ctrl+Shift+D", Qt::CTRL | Qt::SHIFT | Qt::Key_D, RootView::Section::diagnostics},
        {"Ctrl+T", Qt::CTRL | Qt::Key_T, RootView::Section::today},
        {"Ctrl+Shift+D again", Qt::CTRL | Qt::SHIFT | Qt::Key_D, RootView::Section::diagnostics},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        QTest::keyClick(QApplication::focusWidget(), step.key.key(), step.key.keyboardModifiers());
        settle();
        EXPECT_EQ(root().section(), step.shown);
        EXPECT_EQ(root().onboardingSheet(), guide);
        EXPECT_EQ(windowSheets().size(), 1) << "an editor opened with the guide";
        EXPECT_EQ(QApplication::focusWidget(), held);
        QAccessibleInterface* focused = windowElement->focusChild();
        ASSERT_NE(focused, nullptr) << "a screen reader finds no focused element";
        auto* focusedView = qobject_cast<QWidget*>(focused->object());
        EXPECT_TRUE(focusedView == held || (focusedView != nullptr && held->isAncestorOf(focusedView)))
            << (focusedView != nullptr ? focusedView->metaObject()->className() : "no view");
    }
    EXPECT_EQ(deletedCount(store), 1) << "Ctrl+Z took back the deletion behind the guide";
    EXPECT_TRUE(heard.of(QAccessible::Focus).isEmpty());
    EXPECT_TRUE(heard.of(QAccessible::Alert).isEmpty());
    auto* diagnostics = qobject_cast<DiagnosticsView*>(root().currentPage());
    ASSERT_NE(diagnostics, nullptr);
    EXPECT_FALSE(diagnostics->copyButton()->hasFocus());

    // Tab goes round the guide's own controls only.
    for (const test::TabStop& stop : test::tabStops(&window())) {
        EXPECT_TRUE(guide->isAncestorOf(stop.widget)) << "Tab left the guide for " << stop.name.toStdString();
    }
    // Space presses the guide's control, never the Copy button behind it.
    ASSERT_TRUE(guide->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settle();
    EXPECT_FALSE(log.contains(QStringLiteral("diagnostics_copied")));
}

// The contrast of two colours as the web's accessibility guidelines measure it (1 to 21).
double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast between the same pixel of two renders of one place: where only a ring
// (or highlight) was added, the ring against the surface beneath it.
double strongestChange(const QImage& with, const QImage& without)
{
    double strongest = 1;
    for (int y = 0; y < std::min(with.height(), without.height()); ++y) {
        for (int x = 0; x < std::min(with.width(), without.width()); ++x) {
            strongest = std::max(strongest, contrastRatio(with.pixelColor(x, y), without.pixelColor(x, y)));
        }
    }
    return strongest;
}

// The focus ring stands out at least 3:1 from every surface it is drawn on (the sidebar, the
// pages, cards, rows, the message bar, the editor sheet), in both languages, measured on the
// rendered pixels with and without it; after Alt the menu bar's chosen item is highlighted as
// clearly.
TEST_F(MainWindowKeyboardTest, FocusRingsAndTheMenuBarHighlightStandOutFromEverySurface)
{
    TaskStore& store = app->environment().taskStore();
    seedTasks(store, {QStringLiteral("Pay rent"), QStringLiteral("Buy milk")});
    // The place round `control` in the window, drawn as it is now.
    const auto renderAround = [this](QWidget* control) {
        QWidget* target = ui::focusRingTarget(control) != nullptr ? ui::focusRingTarget(control) : control;
        const QRect place =
            QRect(target->mapTo(&window(), QPoint(0, 0)), target->size()).adjusted(-8, -8, 8, 8) &
            window().rect();
        QImage image(place.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        window().render(&image, QPoint(), QRegion(place));
        return image;
    };
    // The ring's contrast round `control`: rendered with the keyboard's focus on it and without.
    const auto ringContrast = [&](QWidget* control) {
        // A due flight's panel may have come up over the window in the meantime.
        QApplication::setActiveWindow(&window());
        control->setFocus(Qt::TabFocusReason);
        ui::markKeyboardFocusChange(control);
        settle();
        const QImage with = renderAround(control);
        window().setFocus(Qt::OtherFocusReason);
        settle();
        return strongestChange(with, renderAround(control));
    };
    // The shown controls of `page` that the keyboard reaches and that wear the ring, up to a few.
    const auto ringedControls = [](QWidget* page) {
        QList<QWidget*> found;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // Wholly in sight: not scrolled out of the page.
            const bool inSight =
                !w->visibleRegion().isEmpty() && w->visibleRegion().boundingRect() == w->rect();
            if (found.size() < 6 && w->isVisible() && inSight && w->isEnabled() &&
                (w->focusPolicy() & Qt::TabFocus) &&
                (ui::focusRingTarget(w) != nullptr || qobject_cast<ui::PaintedRowList*>(w) != nullptr)) {
                found << w;
            }
        }
        return found;
    };
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        ui::LanguageSource::shared().setLanguage(language);
        const std::string lang = language == AppLanguage::English ? "en" : "zh";
        const QString suffix = QString::fromStdString(lang);
        ASSERT_TRUE(test::waitUntil([this] {
            QApplication::setActiveWindow(&window());
            return QApplication::activeWindow() == &window();
        }));
        const struct {
            RootView::Section section;
            const char* surface;
        } pages[] = {{RootView::Section::today, "today"},
                     {RootView::Section::history, "history"},
                     {RootView::Section::settings, "settings"},
                     {RootView::Section::friendReminders, "friend"},
                     {RootView::Section::diagnostics, "diagnostics"}};
        for (const auto& page : pages) {
            root().select(page.section);
            settle();
            QList<QWidget*> controls = ringedControls(root().currentPage());
            if (page.section == RootView::Section::today || page.section == RootView::Section::settings) {
                ASSERT_GE(controls.size(), 3) << page.surface << " " << lang;
            }
            controls << root().sidebar()->button(
                page.section == RootView::Section::diagnostics ? RootView::Section::today : page.section);
            for (QWidget* control : controls) {
                EXPECT_GE(ringContrast(control), 3.0)
                    << page.surface << " " << lang << ": " << control->metaObject()->className() << " "
                    << control->accessibleName().toStdString();
            }
            controls.first()->setFocus(Qt::TabFocusReason);
            ui::markKeyboardFocusChange(controls.first());
            settle();
            test::writeRenderIfRequested(
                test::renderWidget(window()),
                QStringLiteral("%1-focus-ring-%2").arg(QLatin1String(page.surface), suffix));
        }

        // The message bar's Undo and the editor sheet, on the Today page.
        root().select(RootView::Section::today);
        settle();
        auto* today = qobject_cast<TodayListView*>(root().currentPage());
        ASSERT_NE(today, nullptr) << lang;
        today->nextActionCard()->deleteButton()->click();
        settle();
        ASSERT_TRUE(today->feedbackBar()->undoButton()->isVisible()) << lang;
        EXPECT_GE(ringContrast(today->feedbackBar()->undoButton()), 3.0) << "message bar " << lang;
        today->feedbackBar()->undoButton()->click();
        settle();
        pressNewTask();
        ASSERT_NE(today->editorSheet(), nullptr) << lang;
        const QList<QWidget*> sheetControls = ringedControls(today->editorSheet());
        ASSERT_FALSE(sheetControls.isEmpty()) << lang;
        for (QWidget* control : sheetControls) {
            EXPECT_GE(ringContrast(control), 3.0)
                << "editor " << lang << ": " << control->metaObject()->className() << " "
                << control->accessibleName().toStdString();
        }
        sheetControls.first()->setFocus(Qt::TabFocusReason);
        ui::markKeyboardFocusChange(sheetControls.first());
        settle();
        test::writeRenderIfRequested(test::renderWidget(window()),
                                     QStringLiteral("today-editor-focus-ring-") + suffix);
        today->editorSheet()->dismiss();
        settle();

        // Alt puts the keyboard on the menu bar: its first menu is highlighted.
        QMenuBar* bar = window().menuBar();
        root().sidebar()->button(RootView::Section::today)->setFocus(Qt::TabFocusReason);
        settle();
        QImage plain(bar->size(), QImage::Format_ARGB32);
        plain.fill(Qt::transparent);
        bar->render(&plain);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Alt);
        settle();
        ASSERT_NE(bar->activeAction(), nullptr) << lang;
        QImage chosen(bar->size(), QImage::Format_ARGB32);
        chosen.fill(Qt::transparent);
        bar->render(&chosen);
        const QRect item = bar->actionGeometry(bar->activeAction());
        EXPECT_GE(strongestChange(chosen.copy(item), plain.copy(item)), 3.0) << "menu bar " << lang;
        test::writeRenderIfRequested(chosen, QStringLiteral("shell-menu-bar-alt-") + suffix);
        QTest::keyClick(bar, Qt::Key_Escape);
        settle();
    }
}

// In both languages every control of the window is named and reachable; with a sheet open a
// screen reader hears the sheet as a dialog and nothing of the page behind it.
TEST_F(MainWindowKeyboardTest, TheWholeWindowPassesTheAuditWithAndWithoutASheet)
{
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        ui::LanguageSource::shared().setLanguage(language);
        settle();
        const std::string lang = language == AppLanguage::English ? "en" : "zh";
        const AppCopy copy{language};
        // Each page, each settings pane, and the friend page with rows in its lists.
        for (const RootView::Section section :
             {RootView::Section::capture, RootView::Section::history, RootView::Section::diagnostics,
              RootView::Section::friendReminders, RootView::Section::today}) {
            root().select(section);
            settle();
            EXPECT_EQ(test::describeProblems(windowProblems()).toStdString(), "")
                << lang << " " << toRaw(section).toStdString();
            if (section == RootView::Section::friendReminders) {
                FriendRemindersContent* content = root().currentPage()->findChild<FriendRemindersContent*>();
                ASSERT_NE(content, nullptr) << lang;
                EXPECT_FALSE(content->contactsPanel()->rows().isEmpty()) << lang;
                EXPECT_FALSE(content->recordsPanel()->rows().isEmpty()) << lang;
            }
        }
        root().select(RootView::Section::settings);
        settle();
        auto* settings = qobject_cast<SettingsView*>(root().currentPage());
        if (settings == nullptr) {
            settings = root().currentPage()->findChild<SettingsView*>();
        }
        ASSERT_NE(settings, nullptr) << lang;
        for (const SettingsPane pane : kAllSettingsPanes) {
            settings->setSelectedSection(pane);
            settle();
            EXPECT_EQ(test::describeProblems(windowProblems()).toStdString(), "")
                << lang << " settings " << toRaw(pane).toStdString();
        }
        root().select(RootView::Section::today);
        settle();
        const QString today = title(RootView::Section::today, copy);
        const QList<test::AccessibleFound> tabs =
            test::findAccessible(&window(), QAccessible::PageTab, today);
        ASSERT_EQ(tabs.size(), 1) << lang;
        EXPECT_TRUE(tabs.first().iface->state().selected) << lang;

        pressNewTask();
        ASSERT_EQ(windowSheets().size(), 1) << lang;
        const QList<test::AccessibleFound> dialogs = test::findAccessible(&window(), QAccessible::Dialog);
        ASSERT_EQ(dialogs.size(), 1) << lang;
        EXPECT_EQ(dialogs.first().iface->text(QAccessible::Name), copy.pick("New Task", "新建任务")) << lang;
        EXPECT_TRUE(dialogs.first().iface->state().modal) << lang;
        EXPECT_TRUE(test::findAccessible(&window(), QAccessible::PageTab, today).isEmpty())
            << lang << ": the sidebar behind the sheet is heard";
        EXPECT_EQ(test::describeProblems(windowProblems()).toStdString(), "") << lang << " with the editor";
        windowSheets().constFirst()->dismiss();
        settle();
        EXPECT_EQ(test::findAccessible(&window(), QAccessible::PageTab, today).size(), 1) << lang;
    }
}

// A sheet of the friend page: how the keyboard opens it (the control that has the focus and
// is pressed) and controls Tab reaches inside it, the first being where the sheet opens.
struct FriendSheet {
    const char* name;
    std::function<QAbstractButton*(FriendRemindersContent&)> opener;
    std::function<QList<QWidget*>(ui::SheetPresenter&)> controls;
};

QList<FriendSheet> friendSheets()
{
    return {
        {"contacts",
         [](FriendRemindersContent& content) -> QAbstractButton* {
             return content.contactsPanel()->viewAllLink();
         },
         [](ui::SheetPresenter& sheet) -> QList<QWidget*> {
             auto* modal = qobject_cast<FriendReminderContactsModal*>(sheet.card());
             if (modal == nullptr) {
                 return {};
             }
             // The chips are one stop: the current filter's.
             QList<QWidget*> controls;
             for (FriendListChip* chip : modal->chips()) {
                 if (chip->isCurrent()) {
                     controls << chip;
                 }
             }
             return controls << modal->refreshButton() << modal->closeButton();
         }},
        {"records",
         [](FriendRemindersContent& content) -> QAbstractButton* {
             return content.recordsPanel()->viewAllLink();
         },
         [](ui::SheetPresenter& sheet) -> QList<QWidget*> {
             auto* modal = qobject_cast<FriendReminderRecordsModal*>(sheet.card());
             if (modal == nullptr) {
                 return {};
             }
             QList<QWidget*> controls{modal->picker(), modal->refreshButton(), modal->closeButton()};
             for (int index = 0; index < modal->list()->rowCount(); ++index) {
                 if (auto* row = qobject_cast<FriendReminderRecordRow*>(modal->list()->rowView(index))) {
                     for (QAbstractButton* button : row->buttons()) {
                         controls << button;
                     }
                 }
             }
             return controls;
         }},
        {"quiet-hours",
         [](FriendRemindersContent& content) { return content.permissionCard()->editQuietHoursButton(); },
         [](ui::SheetPresenter& sheet) -> QList<QWidget*> {
             auto* editor = qobject_cast<FriendQuietHoursEditorModal*>(sheet.card());
             if (editor == nullptr) {
                 return {};
             }
             QList<QWidget*> controls{editor->startField()->field(), editor->endField()->field(),
                                      editor->cancelButton(), editor->saveButton()};
             for (QAbstractButton* preset : editor->presetButtons()) {
                 controls << preset;
             }
             return controls;
         }},
        {"task-editor",
         [](FriendRemindersContent& content) -> QAbstractButton* {
             for (FriendReminderRecordRow* row : content.recordsPanel()->rows()) {
                 if (row->action() == FriendReminderRecordAction::addToToday && !row->buttons().isEmpty()) {
                     return row->buttons().constFirst();
                 }
             }
             return nullptr;
         },
         [](ui::SheetPresenter& sheet) -> QList<QWidget*> {
             auto* editor = qobject_cast<TaskEditorSheet*>(sheet.card());
             if (editor == nullptr) {
                 return {};
             }
             return {editor->titleField()->input()};
         }},
    };
}

// In both languages each sheet of the friend page opens from the keyboard as a named modal
// dialog, on a control of its own, with the page behind it hidden from a screen reader and
// every control in it named and within the keyboard's reach; Tab stays inside it and reaches
// its controls, and Escape closes it and gives the focus back, with its ring, to the control
// that opened it.
TEST_F(MainWindowKeyboardTest, EachFriendSheetOpensFromTheKeyboardPassesTheAuditAndEscapeReturnsTheFocus)
{
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        ui::LanguageSource::shared().setLanguage(language);
        const std::string lang = language == AppLanguage::English ? "en" : "zh";
        const QString section = title(RootView::Section::friendReminders, AppCopy{language});
        for (const FriendSheet& kind : friendSheets()) {
            SCOPED_TRACE(lang + " " + kind.name);
            FriendRemindersContent* content = friendContent();
            ASSERT_NE(content, nullptr);
            QAbstractButton* opener = kind.opener(*content);
            ASSERT_NE(opener, nullptr);
            opener->setFocus(Qt::TabFocusReason);
            ui::markKeyboardFocusChange(opener);
            QTest::keyClick(opener, Qt::Key_Space);
            settle();
            ASSERT_EQ(windowSheets().size(), 1);
            ui::SheetPresenter& sheet = *windowSheets().constFirst();
            const QList<QWidget*> controls = kind.controls(sheet);
            ASSERT_FALSE(controls.isEmpty());
            EXPECT_EQ(QApplication::focusWidget(), controls.constFirst())
                << "the sheet opens on its first control, not on "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString()
                                                : std::string("none"));

            const QList<test::AccessibleFound> dialogs = test::findAccessible(&window(), QAccessible::Dialog);
            ASSERT_EQ(dialogs.size(), 1);
            EXPECT_FALSE(dialogs.first().iface->text(QAccessible::Name).isEmpty());
            EXPECT_TRUE(dialogs.first().iface->state().modal);
            EXPECT_TRUE(test::findAccessible(&window(), QAccessible::PageTab, section).isEmpty())
                << "the sidebar behind the sheet is heard";
            EXPECT_EQ(test::describeProblems(windowProblems()).toStdString(), "");

            const QList<test::TabStop> stops = test::tabStops(&window());
            QList<QWidget*> reached;
            for (const test::TabStop& stop : stops) {
                EXPECT_TRUE(sheet.isAncestorOf(stop.widget))
                    << "Tab left the sheet for " << stop.name.toStdString();
                reached << stop.widget;
            }
            for (QWidget* control : controls) {
                EXPECT_TRUE(reached.contains(control)) << control->metaObject()->className() << " "
                                                       << control->accessibleName().toStdString() << "\n"
                                                       << test::describeStops(stops).toStdString();
            }
            test::writeRenderIfRequested(test::renderWidget(window()),
                                         QStringLiteral("friend-sheet-focus-%1-%2")
                                             .arg(QLatin1String(kind.name), QString::fromStdString(lang)));

            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            settle();
            EXPECT_TRUE(test::waitUntil([this] { return windowSheets().isEmpty(); }));
            EXPECT_EQ(QApplication::focusWidget(), opener);
            EXPECT_TRUE(ui::showsFocusRing(opener));
        }
    }
}

// A sheet of the page goes with its page, so while one is open the commands that would show a
// page leave both as they are: after Ctrl+Shift+D, Ctrl+T and Ctrl+N the same sheet is open on
// the same page with the focus where it was, for the Today editor and each friend sheet. In
// the editor's title field Ctrl+Z is the field's own undo; the deletion behind stays.
TEST_F(MainWindowKeyboardTest, CommandsLeaveAPageSheetAndItsPageAsTheyAre)
{
    const auto pressCommands = [this](ui::SheetPresenter* open, RootView::Section section) {
        const QPointer<ui::SheetPresenter> sheet(open);
        QWidget* held = QApplication::focusWidget();
        ASSERT_NE(held, nullptr);
        ASSERT_TRUE(sheet->isAncestorOf(held));
        for (const QKeyCombination key :
             {Qt::CTRL | Qt::SHIFT | Qt::Key_D, Qt::CTRL | Qt::Key_T, Qt::CTRL | Qt::Key_N}) {
            SCOPED_TRACE(QKeySequence(key).toString().toStdString());
            QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
            settle();
            EXPECT_EQ(root().section(), section);
            ASSERT_TRUE(sheet != nullptr && sheet->isOpen()) << "the sheet closed";
            EXPECT_EQ(windowSheets(), QList<ui::SheetPresenter*>{sheet.data()});
            EXPECT_EQ(QApplication::focusWidget(), held);
        }
    };

    // The Today editor, over a deletion that Ctrl+Z would take back on the page.
    TaskStore& store = app->environment().taskStore();
    seedTasks(store, {QStringLiteral("Pay rent"), QStringLiteral("Buy milk")});
    root().select(RootView::Section::today);
    settle();
    auto* today = qobject_cast<TodayListView*>(root().currentPage());
    ASSERT_NE(today, nullptr);
    today->nextActionCard()->deleteButton()->click();
    settle();
    ASSERT_EQ(deletedCount(store), 1);
    ASSERT_TRUE(activateAgain(window()));
    pressNewTask();
    settle();
    ui::SheetPresenter* editor = today->editorSheet();
    ASSERT_NE(editor, nullptr);
    auto* title = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(title, nullptr);
    QTest::keyClicks(title, QStringLiteral("Call"));
    ASSERT_EQ(title->text(), QStringLiteral("Call"));
    QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_NE(title->text(), QStringLiteral("Call")) << "Ctrl+Z is the field's own undo";
    EXPECT_EQ(deletedCount(store), 1) << "Ctrl+Z took back the deletion behind the editor";
    pressCommands(editor, RootView::Section::today);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(today->editorSheet(), editor);
    editor->dismiss();
    settle();

    // The friend page's sheets.
    for (const FriendSheet& kind : friendSheets()) {
        SCOPED_TRACE(kind.name);
        FriendRemindersContent* content = friendContent();
        ASSERT_NE(content, nullptr);
        QAbstractButton* opener = kind.opener(*content);
        ASSERT_NE(opener, nullptr);
        opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(opener, Qt::Key_Space);
        settle();
        ASSERT_EQ(windowSheets().size(), 1);
        ui::SheetPresenter* sheet = windowSheets().constFirst();
        pressCommands(sheet, RootView::Section::friendReminders);
        ASSERT_FALSE(HasFatalFailure());
        sheet->dismiss();
        settle();
    }
    EXPECT_FALSE(log.contains(QStringLiteral("diagnostics_copied")));
}

} // namespace
} // namespace vellomark
