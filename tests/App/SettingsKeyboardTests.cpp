// The settings by the keyboard alone, in the application's own windows: the separate settings
// window that Ctrl+, opens, the guide it shows, and the capture shortcut's recorder on the
// main window's settings page, in both languages.
#include "App/SettingsWindowPresenter.h"
#include "App/StartedAppTest.h"
#include "App/VellomarkApp.h"
#include "App/VellomarkMainWindow.h"
#include "Core/NotificationHub.h"
#include "MainWindow/DiagnosticsView.h"
#include "MainWindow/OnboardingGuideView.h"
#include "MainWindow/RootSidebar.h"
#include "MainWindow/RootView.h"
#include "Settings/Core/SettingsPane.h"
#include "Settings/SettingsPaneButton.h"
#include "Settings/SettingsPaneSidebar.h"
#include "Settings/SettingsView.h"
#include "Settings/ShortcutKeyChordView.h"
#include "Today/TodayListView.h"
#include "UI/FocusRing.h"
#include "UI/KeyboardGroup.h"
#include "UI/LanguageSource.h"
#include "UI/SheetPresenter.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "support/AccessibleEventLog.h"
#include "support/KeyboardWalk.h"
#include "support/RenderOutput.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

class SettingsKeyboardTest : public test::StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        ASSERT_TRUE(test::waitUntil([this] { return app->statusIslandController().services().has_value(); }));
        activate(&window());
    }
    void TearDown() override { StartedAppTest::TearDown(); }

    VellomarkMainWindow& window() const { return app->mainWindow(); }
    RootView& root() const { return window().rootView(); }
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void activate(QWidget* target)
    {
        target->show();
        target->activateWindow();
        ASSERT_TRUE(test::waitUntil([target] { return QApplication::activeWindow() == target; }));
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                                 : QApplication::activeWindow();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
        settle();
    }
    // What a screen reader reads of the control that has the focus besides its name: its
    // description, which the recorder's messages become (a new one is spoken at once).
    static QString heardOnFocus()
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        return iface != nullptr ? iface->text(QAccessible::Description) : QString();
    }
    static QString lang(AppLanguage language)
    {
        return language == AppLanguage::Chinese ? QStringLiteral("zh") : QStringLiteral("en");
    }
    void setLanguage(AppLanguage language)
    {
        ui::LanguageSource::shared().setLanguage(language);
        app->environment().settingsStore().updateLanguage(language);
        settle();
    }
    // Opens the settings window with Ctrl+, from the main window, where `from` has the focus.
    SettingsView* openSettingsWindow(QWidget* from)
    {
        from->setFocus(Qt::TabFocusReason);
        QTest::keyClick(from, Qt::Key_Comma, Qt::ControlModifier);
        settle();
        SettingsView* settings = app->settingsWindow();
        if (settings != nullptr) {
            test::waitUntil([settings] { return QApplication::activeWindow() == settings; });
        }
        return settings;
    }
};

// Ctrl+, opens the settings window inside the screen's free area (made smaller when the screen
// is); Escape and Ctrl+W close it, and the main window gets the activation and its focus back.
// The window opens on its general pane with the sidebar named in the interface language.
TEST_F(SettingsKeyboardTest, CtrlCommaOpensTheSettingsWindowOnTheScreenAndEscapeOrCtrlWCloseIt)
{
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        SCOPED_TRACE(lang(language).toStdString());
        setLanguage(language);
        QWidget* from = root().sidebar()->keyboardGroup()->tabStop();
        for (const auto& [how, key] : {std::pair{"Escape", QKeyCombination(Qt::Key_Escape)},
                                       std::pair{"Ctrl+W", QKeyCombination(Qt::CTRL | Qt::Key_W)}}) {
            SCOPED_TRACE(how);
            SettingsView* settings = openSettingsWindow(from);
            ASSERT_NE(settings, nullptr);
            ASSERT_EQ(QApplication::activeWindow(), settings);
            const QRect available = window().screen()->availableGeometry();
            EXPECT_TRUE(available.contains(settings->frameGeometry()))
                << settings->frameGeometry().x() << "," << settings->frameGeometry().y() << " "
                << settings->frameGeometry().width() << "x" << settings->frameGeometry().height() << " in "
                << available.width() << "x" << available.height();
            EXPECT_EQ(settings->sidebar()->button(SettingsPane::Agents)->accessibleName(),
                      settingsPaneSpokenTitle(SettingsPane::Agents, AppCopy{language}));
            // A screen reader finds a window named after it, not a filler.
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(settings);
            ASSERT_NE(iface, nullptr);
            EXPECT_EQ(iface->role(), QAccessible::Window);
            EXPECT_EQ(iface->text(QAccessible::Name), AppCopy{language}.pick("Settings", "设置"));

            // The focus starts in the window, and Tab moves within it.
            press(Qt::Key_Tab);
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->window(), settings);

            press(key.key(), key.keyboardModifiers());
            EXPECT_TRUE(test::waitUntil([settings] { return !settings->isVisible(); }));
            EXPECT_TRUE(test::waitUntil([this] { return QApplication::activeWindow() == &window(); }));
            EXPECT_EQ(QApplication::focusWidget(), from);
        }
    }
    EXPECT_EQ(settingsPaneSpokenTitle(SettingsPane::Agents, AppCopy{AppLanguage::Chinese}),
              QStringLiteral("智能体"));
}

// The menu commands act from the settings window as from the main window: Ctrl+Shift+D brings
// the main window forward (shown again when it was closed) on Diagnostics with the focus on its
// Copy button; Ctrl+T and Ctrl+N bring it forward on the Today page, the second with its editor;
// Mute switches the flight reminders off and Ctrl+, keeps the settings window in front. With the
// guide open in the main window, Ctrl+Shift+D switches the page behind it and the focus stays in
// the guide. Escape still closes the settings window afterwards.
TEST_F(SettingsKeyboardTest, TheMenuCommandsActFromTheSettingsWindow)
{
    SettingsView* settings = openSettingsWindow(root().sidebar()->keyboardGroup()->tabStop());
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(QApplication::activeWindow(), settings);
    // Back in the settings window, the keyboard on one of its controls.
    const auto fromSettings = [settings](QKeyCombination key) {
        activate(settings);
        press(Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        ASSERT_EQ(QApplication::focusWidget()->window(), settings);
        press(key.key(), key.keyboardModifiers());
    };
    const auto mainWindowInFront = [this] {
        return test::waitUntil([this] { return QApplication::activeWindow() == &window(); });
    };
    const auto diagnosticsHasTheFocus = [this] {
        auto* diagnostics = qobject_cast<DiagnosticsView*>(root().currentPage());
        return diagnostics != nullptr && test::waitUntil([diagnostics] {
                   return QApplication::focusWidget() == diagnostics->copyButton();
               });
    };

    fromSettings(Qt::CTRL | Qt::SHIFT | Qt::Key_D);
    EXPECT_TRUE(mainWindowInFront());
    EXPECT_EQ(root().section(), RootView::Section::diagnostics);
    ASSERT_TRUE(diagnosticsHasTheFocus());
    EXPECT_TRUE(ui::showsFocusRing(QApplication::focusWidget()));
    EXPECT_TRUE(settings->isVisible());

    // The main window closed (hidden) meanwhile.
    window().close();
    ASSERT_TRUE(test::waitUntil([this] { return !window().isVisible(); }));
    root().select(RootView::Section::history);
    fromSettings(Qt::CTRL | Qt::SHIFT | Qt::Key_D);
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(mainWindowInFront());
    EXPECT_EQ(root().section(), RootView::Section::diagnostics);
    EXPECT_TRUE(diagnosticsHasTheFocus());

    fromSettings(Qt::CTRL | Qt::Key_T);
    EXPECT_TRUE(mainWindowInFront());
    EXPECT_EQ(root().section(), RootView::Section::today);

    root().select(RootView::Section::history);
    fromSettings(Qt::CTRL | Qt::Key_N);
    EXPECT_TRUE(mainWindowInFront());
    ASSERT_EQ(root().section(), RootView::Section::today);
    auto* today = qobject_cast<TodayListView*>(root().currentPage());
    ASSERT_NE(today, nullptr);
    ui::SheetPresenter* editor = today->editorSheet();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(test::waitUntil([editor] { return editor->isAncestorOf(QApplication::focusWidget()); }));
    editor->dismiss();
    settle();

    app->environment().settingsStore().updateFlightRemindersEnabled(true);
    fromSettings(Qt::CTRL | Qt::ALT | Qt::Key_M);
    EXPECT_FALSE(app->environment().settingsStore().settings().flightRemindersEnabled);
    EXPECT_EQ(QApplication::activeWindow(), settings) << "Mute brought another window forward";

    fromSettings(Qt::CTRL | Qt::Key_Comma);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), settings);

    // The guide in the main window: the page behind it changes, the focus stays in it.
    root().select(RootView::Section::today);
    NotificationHub::defaultHub().post(NotificationName::showOnboardingGuide);
    settle();
    ui::SheetPresenter* guide = root().onboardingSheet();
    ASSERT_NE(guide, nullptr);
    QWidget* held = window().focusWidget();
    ASSERT_TRUE(guide->isAncestorOf(held));
    fromSettings(Qt::CTRL | Qt::SHIFT | Qt::Key_D);
    EXPECT_TRUE(mainWindowInFront());
    EXPECT_EQ(root().section(), RootView::Section::diagnostics);
    EXPECT_EQ(root().onboardingSheet(), guide);
    EXPECT_EQ(QApplication::focusWidget(), held);
    guide->dismiss();
    settle();

    fromSettings(Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([settings] { return !settings->isVisible(); }));
}

// The window's frame for each screen: the preferred size when it fits, otherwise as large as the
// free area allows, always inside it below the room kept for a title bar.
TEST(SettingsWindowPresenter, FitsThePreferredSizeIntoTheFreeArea)
{
    const QSize preferred(980, 660);
    const struct {
        QRect available;
        QRect expected;
    } cases[] = {
        {QRect(0, 0, 1920, 1080), QRect(470, 226, 980, 660)},
        // A second screen below the first, where the window was once placed off-screen.
        {QRect(0, 1080, 1280, 720), QRect(150, 1128, 980, 656)},
        {QRect(0, 0, 800, 600), QRect(16, 48, 768, 536)},
        {QRect(100, 30, 640, 480), QRect(116, 78, 608, 416)},
    };
    for (const auto& entry : cases) {
        const QRect frame = SettingsWindowPresenter::fittedGeometry(entry.available, preferred);
        EXPECT_EQ(frame, entry.expected) << entry.available.width() << "x" << entry.available.height();
        EXPECT_TRUE(entry.available.contains(frame));
    }
}

// "Show Guide" from the settings window brings the main window with the guide to the front; the
// guide's first Tab stop is a named control with its ring. Escape leaves the guide where it is;
// Skip, reached by Tab, ends it.
TEST_F(SettingsKeyboardTest, ShowGuideFromTheSettingsWindowBringsTheGuideForwardAndSkipEndsIt)
{
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        SCOPED_TRACE(lang(language).toStdString());
        setLanguage(language);
        const AppCopy copy{language};
        SettingsView* settings = openSettingsWindow(root().sidebar()->keyboardGroup()->tabStop());
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(test::tabTo(settings, copy.pick("Show Guide", "查看引导")));
        press(Qt::Key_Space);
        ASSERT_TRUE(test::waitUntil([this] { return root().onboardingSheet() != nullptr; }));
        EXPECT_TRUE(test::waitUntil([this] { return QApplication::activeWindow() == &window(); }));
        ui::SheetPresenter* sheet = root().onboardingSheet();

        press(Qt::Key_Tab);
        QWidget* first = QApplication::focusWidget();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(sheet->isAncestorOf(first));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(first);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(first), nullptr);
        EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty()) << first->metaObject()->className();
        EXPECT_TRUE(ui::showsFocusRing(first)) << first->metaObject()->className();
        test::writeRenderIfRequested(test::renderWidget(window()),
                                     QStringLiteral("onboarding-focus-%1").arg(lang(language)));

        app->environment().settingsStore().updateOnboardingCompleted(false);
        press(Qt::Key_Escape);
        EXPECT_EQ(root().onboardingSheet(), sheet);
        EXPECT_FALSE(app->environment().settingsStore().settings().onboardingCompleted);
        ASSERT_TRUE(test::tabTo(&window(), copy.pick("Skip", "跳过")))
            << test::describeStops(test::tabStops(&window())).toStdString();
        press(Qt::Key_Space);
        EXPECT_TRUE(test::waitUntil([this] { return root().onboardingSheet() == nullptr; }));
        EXPECT_TRUE(app->environment().settingsStore().settings().onboardingCompleted);
        settings->close();
        settle();
    }
}

// A window made active again says where its focus is, once: the Today page's row, a control of
// the settings window, a button of the guide; so does the main window after its menu bar let go
// of the keyboard (Alt then Escape, or an item chosen by the keyboard).
TEST_F(SettingsKeyboardTest, AWindowActiveAgainOrAClosedMenuBarTellsWhereTheFocusIsOnce)
{
    QWidget elsewhere;
    elsewhere.resize(320, 200);
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        SCOPED_TRACE(lang(language).toStdString());
        setLanguage(language);
        const AppCopy copy{language};
        test::AccessibleEventLog log;
        // Another window takes the activation and gives it back to `target`: the focus there is
        // heard once, as it was heard when it got there.
        const auto leaveAndComeBack = [&](QWidget* target, const char* what) {
            SCOPED_TRACE(what);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            ASSERT_EQ(focus->window(), target);
            log.clear();
            focus->clearFocus();
            focus->setFocus(Qt::TabFocusReason);
            const QStringList first = log.takeFocusNames();
            ASSERT_EQ(first.size(), 1);
            for (int round = 0; round < 2; ++round) {
                activate(&elsewhere);
                activate(target);
                settle();
                EXPECT_EQ(QApplication::focusWidget(), focus);
                EXPECT_EQ(log.takeFocusNames(), first) << "round " << round;
            }
        };

        // The Today page.
        root().select(RootView::Section::today);
        settle();
        root().sidebar()->keyboardGroup()->tabStop()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Tab);
        leaveAndComeBack(&window(), "Today");

        // The settings window.
        SettingsView* settings = openSettingsWindow(root().sidebar()->keyboardGroup()->tabStop());
        ASSERT_NE(settings, nullptr);
        press(Qt::Key_Tab);
        leaveAndComeBack(settings, "settings window");
        settings->close();
        settle();
        activate(&window());

        // The guide, and the menu bar over it.
        NotificationHub::defaultHub().post(NotificationName::showOnboardingGuide);
        ASSERT_TRUE(test::waitUntil([this] { return root().onboardingSheet() != nullptr; }));
        ASSERT_TRUE(test::tabTo(&window(), copy.pick("Skip", "跳过")));
        leaveAndComeBack(&window(), "guide");
        QWidget* skip = QApplication::focusWidget();
        const QString skipHeard = QAccessible::queryAccessibleInterface(skip)->text(QAccessible::Name);
        press(Qt::Key_Alt);
        EXPECT_TRUE(QApplication::focusWidget() != nullptr &&
                    QApplication::focusWidget()->inherits("QMenuBar"));
        press(Qt::Key_Escape);
        ASSERT_EQ(QApplication::focusWidget(), skip);
        EXPECT_EQ(log.takeFocusNames(), QStringList{skipHeard}) << "Alt, then Escape";
        press(Qt::Key_Alt);
        press(Qt::Key_Down);
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        // The first item, New Task, changes nothing under the guide.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
        settle();
        EXPECT_EQ(QApplication::focusWidget(), skip);
        EXPECT_EQ(root().onboardingSheet() != nullptr, true);
        EXPECT_EQ(log.takeFocusNames(), QStringList{skipHeard}) << "an item chosen by the keyboard";
        press(Qt::Key_Space);
        ASSERT_TRUE(test::waitUntil([this] { return root().onboardingSheet() == nullptr; }));
    }
}

// Opening the settings window and going through its panes tells a screen reader no name it was
// told already; a language change renames what shows.
TEST_F(SettingsKeyboardTest, OpeningTheSettingsWindowRepeatsNoName)
{
    test::AccessibleEventLog log;
    SettingsView* settings = openSettingsWindow(root().sidebar()->keyboardGroup()->tabStop());
    ASSERT_NE(settings, nullptr);
    for (const SettingsPane pane : kAllSettingsPanes) {
        settings->setSelectedSection(pane);
        settle();
    }
    EXPECT_EQ(log.namesToldAgain().join(QLatin1Char('\n')).toStdString(), "");
    log.clear();
    setLanguage(AppLanguage::Chinese);
    EXPECT_FALSE(log.of(QAccessible::NameChanged).isEmpty());
    EXPECT_EQ(log.namesToldAgain().join(QLatin1Char('\n')).toStdString(), "");
    settings->close();
    settle();
}

// Opening the settings window, or the main window's settings page, tells a screen reader nothing
// of a view out of sight (a pane not shown) but its going, nothing of an element gone by the time
// it could ask, and no description twice.
TEST_F(SettingsKeyboardTest, OpeningSettingsTellsNothingOfViewsOutOfSightNorADescriptionTwice)
{
    const auto faults = [](const test::AccessibleEventLog& log) {
        QList<test::AccessibleEventLog::Entry> wrong;
        for (const test::AccessibleEventLog::Entry& entry : log.entries()) {
            const bool going =
                entry.type == QAccessible::ObjectHide || entry.type == QAccessible::ObjectDestroyed;
            if (!going && (!entry.shown || !entry.exists())) {
                wrong << entry;
            }
        }
        return test::AccessibleEventLog::describe(wrong) +
               log.descriptionsToldAgain().join(QLatin1Char('\n'));
    };
    {
        test::AccessibleEventLog log;
        SettingsView* settings = openSettingsWindow(root().sidebar()->keyboardGroup()->tabStop());
        ASSERT_NE(settings, nullptr);
        settle();
        EXPECT_EQ(faults(log).toStdString(), "") << "the settings window";
        settings->close();
        settle();
    }
    activate(&window());
    test::AccessibleEventLog log;
    ASSERT_NE(showSettingsPage(), nullptr);
    settle();
    EXPECT_EQ(faults(log).toStdString(), "") << "the settings page";
}

// The capture shortcut changes by the keyboard alone on the main window's settings page: the
// focus stays on the named button that started listening, with its ring, and a screen reader
// is told "Press the new shortcut now." and "Shortcut updated."; Tab then goes on to the next
// control of the pane, and Tab while listening stops listening and moves on.
TEST_F(SettingsKeyboardTest, TheRecorderKeepsANamedFocusAndTellsAScreenReader)
{
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        SCOPED_TRACE(lang(language).toStdString());
        setLanguage(language);
        const AppCopy copy{language};
        app->environment().settingsStore().updateCaptureHotKey(CaptureHotKey::defaultKey());
        SettingsView* settings = showSettingsPage();
        ASSERT_NE(settings, nullptr);
        // To the shortcut pane through the settings sidebar.
        ASSERT_TRUE(test::tabTo(&window(), settingsPaneSpokenTitle(settings->selectedSection(), copy)));
        for (int i = 0; i < 6 && !settings->sidebar()->button(SettingsPane::Shortcuts)->hasFocus(); ++i) {
            press(Qt::Key_Down);
        }
        press(Qt::Key_Space);
        ASSERT_TRUE(
            test::waitUntil([settings] { return settings->selectedSection() == SettingsPane::Shortcuts; }));
        EXPECT_EQ(settings->captureChord()->accessibleName(),
                  copy.pick("control plus alt plus space", "Control 加 Alt 加 空格"));

        QAbstractButton* change = settings->recordButton();
        ASSERT_TRUE(test::tabTo(&window(), copy.pick("Change capture shortcut", "修改框选捕获快捷键")));
        press(Qt::Key_Space);
        ASSERT_TRUE(settings->isRecordingCaptureHotKey());
        EXPECT_EQ(QApplication::focusWidget(), change);
        EXPECT_TRUE(change->isVisible());
        EXPECT_TRUE(ui::showsFocusRing(change));
        EXPECT_EQ(change->accessibleName(),
                  copy.pick("Listening for the new capture shortcut", "正在等待新的框选捕获快捷键"));
        EXPECT_EQ(heardOnFocus(), copy.pick("Press the new shortcut now.", "现在按下新的快捷键。"));
        test::writeRenderIfRequested(
            test::renderWidget(window()),
            QStringLiteral("settings-focus-recorder-listening-%1").arg(lang(language)));

        // A chord is taken; the focus stays, Tab goes on to the next control.
        press(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_FALSE(settings->isRecordingCaptureHotKey());
        EXPECT_EQ(app->environment().settingsStore().settings().captureHotKey.keyLabel, QStringLiteral("K"));
        EXPECT_EQ(QApplication::focusWidget(), change);
        EXPECT_TRUE(ui::showsFocusRing(change));
        EXPECT_EQ(change->accessibleName(), copy.pick("Change capture shortcut", "修改框选捕获快捷键"));
        EXPECT_EQ(heardOnFocus(), copy.pick("Shortcut updated.", "快捷键已更新。"));
        test::writeRenderIfRequested(
            test::renderWidget(window()),
            QStringLiteral("settings-focus-recorder-updated-%1").arg(lang(language)));
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), settings->defaultShortcutButton());
        EXPECT_EQ(settings->defaultShortcutButton()->accessibleName(),
                  copy.pick("Restore default capture shortcut", "恢复默认框选捕获快捷键"));

        // Tab while listening stops listening and moves on.
        press(Qt::Key_Backtab);
        ASSERT_EQ(QApplication::focusWidget(), change);
        press(Qt::Key_Space);
        ASSERT_TRUE(settings->isRecordingCaptureHotKey());
        press(Qt::Key_Tab);
        EXPECT_FALSE(settings->isRecordingCaptureHotKey());
        EXPECT_EQ(QApplication::focusWidget(), settings->defaultShortcutButton());

        // The default restored from its button: that button goes dim and the focus stays in the
        // row, on the button that changes the shortcut.
        press(Qt::Key_Space);
        EXPECT_TRUE(test::waitUntil([this] {
            return app->environment().settingsStore().settings().captureHotKey == CaptureHotKey::defaultKey();
        }));
        EXPECT_TRUE(test::waitUntil([change] { return QApplication::focusWidget() == change; }));
        EXPECT_TRUE(ui::showsFocusRing(change));
        EXPECT_EQ(heardOnFocus(), copy.pick("Shortcut updated.", "快捷键已更新。"));
    }
}

} // namespace
} // namespace vellomark
