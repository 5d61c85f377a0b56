#include "App/FakeAppDependencies.h"
#include "App/VellomarkApp.h"
#include "App/VellomarkCommands.h"
#include "App/VellomarkMainWindow.h"
#include "Core/AppTerminationState.h"
#include "MainWindow/RootSidebar.h"
#include "MainWindow/RootView.h"
#include "MainWindow/SidebarItemButton.h"
#include "Today/TodayListView.h"
#include "UI/FocusRing.h"
#include "UI/KeyboardGroup.h"
#include "UI/LanguageSource.h"
#include "UI/SheetPresenter.h"
#include "support/AccessibilityAudit.h"
#include "support/RenderOutput.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

// The main window as the user gets it after onboarding: shown, active, on the Today page.
class MainWindowKeyboardTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override
    {
        AppTerminationState::resetForTesting();
        app = std::make_unique<VellomarkApp>(fakes.make());
        app->environment().settingsStore().updateOnboardingCompleted(true);
        app->start();
        // The status island opens its window after the main window's first frame; once it is
        // up, it cannot take the activation from the main window in the middle of a test.
        ASSERT_TRUE(test::waitUntil([this] { return app->statusIslandController().services().has_value(); }));
        window().show();
        QApplication::setActiveWindow(&window());
        ASSERT_TRUE(test::waitUntil([this] { return QApplication::activeWindow() == &window(); }));
    }
    void TearDown() override
    {
        app.reset();
        ui::LanguageSource::shared().setLanguage(AppLanguage::English);
        AppTerminationState::resetForTesting();
    }

    VellomarkMainWindow& window() const { return app->mainWindow(); }
    RootView& root() const { return window().rootView(); }
    QList<ui::SheetPresenter*> windowSheets() const
    {
        return ui::SheetPresenter::sheetsOn(&window()) + ui::SheetPresenter::sheetsOn(&root());
    }
    // The audit's problems of the whole window. In Chinese the sidebar's friend section and the
    // Today page's friend tab share the name "好友提醒"; each is read inside its own named tab
    // list ("栏目", "任务来源"), so that pair alone is let through.
    QList<test::AccessibleProblem> windowProblems() const
    {
        QList<test::AccessibleProblem> problems = test::auditAccessibleTree(&window());
        problems.removeIf([](const test::AccessibleProblem& problem) {
            const QString tab = QString::fromUtf8("任务来源/25:好友提醒");
            const QString section = QString::fromUtf8("栏目/25:好友提醒");
            return (problem.path.endsWith(tab) && problem.problem.endsWith(section)) ||
                   (problem.path.endsWith(section) && problem.problem.endsWith(tab));
        });
        return problems;
    }
    void pressNewTask() { QTest::keyClick(&window(), Qt::Key_N, Qt::ControlModifier); }
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    test::FakeAppDependencies fakes;
    std::unique_ptr<VellomarkApp> app;
};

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

// In both languages every control of the window is named and reachable; with a sheet open a
// screen reader hears the sheet as a dialog and nothing of the page behind it.
TEST_F(MainWindowKeyboardTest, TheWholeWindowPassesTheAuditWithAndWithoutASheet)
{
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        ui::LanguageSource::shared().setLanguage(language);
        settle();
        const std::string lang = language == AppLanguage::English ? "en" : "zh";
        const AppCopy copy{language};
        // The pages of the shell itself; the settings and friend pages have suites of their own.
        for (const RootView::Section section : {RootView::Section::capture, RootView::Section::history,
                                                RootView::Section::diagnostics, RootView::Section::today}) {
            root().select(section);
            settle();
            EXPECT_EQ(test::describeProblems(windowProblems()).toStdString(), "")
                << lang << " " << toRaw(section).toStdString();
        }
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

} // namespace
} // namespace vellomark
