/*
 * Runs the application's menu and tray commands by action trigger and by real key events, then
 * checks what can be observed from outside: the names posted on the shared notification hub, the
 * termination flag, the active window and the menu texts. A fixture collects posts in arrival
 * order, and tests empty that list before a step when they need to know exactly what the step
 * sent. Window tests give a widget the main window's object name, then compare activation before
 * and after a command. Language tests switch the language source and read the titles back from the
 * same command object.
 */
#include "App/VellomarkCommands.h"
#include "App/VellomarkMenuBarCommands.h"
#include "Core/AppTerminationState.h"
#include "Core/NotificationHub.h"
#include "UI/LanguageSource.h"
#include "UI/UndoTarget.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

// The hub and the termination state are shared by the whole process, so the state is reset both
// before and after a test. A test that triggers Quit leaves the flag set, and the next test would
// otherwise start as if the application were already ending.
class CommandsTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override
    {
        AppTerminationState::resetForTesting();
        // This connection has no context object, so Qt does not cut it when the fixture is
        // destroyed. The lambda holds `this`, which is why TearDown must disconnect it through the
        // stored handle; a later post would otherwise write into a dead fixture.
        connection = QObject::connect(&NotificationHub::defaultHub(), &NotificationHub::posted,
                                      [this](const QString& name, const QVariant&) { posted << name; });
    }
    void TearDown() override
    {
        QObject::disconnect(connection);
        AppTerminationState::resetForTesting();
    }

    ui::LanguageSource language;
    QMetaObject::Connection connection;
    // Only the names are kept, in the order they arrive; the payload of a notification is dropped.
    QStringList posted;
};

// The order here is a contract with the language tables in the test below, because the lists are
// compared position by position. An entry added here needs its text at the same place in both
// tables.
QStringList titles(const VellomarkCommands& commands)
{
    return {commands.vellomarkMenu()->title(),
            commands.newTaskAction()->text(),
            commands.openTodayListAction()->text(),
            commands.openCapturePageAction()->text(),
            commands.muteFlightRemindersAction()->text(),
            commands.quitAction()->text(),
            commands.editMenu()->title(),
            commands.undoAction()->text(),
            commands.debugMenu()->title(),
            commands.openDiagnosticsAction()->text()};
}

TEST_F(CommandsTest, TitlesFollowTheInterfaceLanguageAsSoonAsItChanges)
{
    const QStringList english{QStringLiteral("Vellomark"),
                              QStringLiteral("New Task…"),
                              QStringLiteral("Open Today List"),
                              QStringLiteral("Capture in Window"),
                              QStringLiteral("Mute Flight Reminders"),
                              QStringLiteral("Quit Vellomark"),
                              QStringLiteral("Edit"),
                              QStringLiteral("Undo"),
                              QStringLiteral("Debug"),
                              QStringLiteral("Open Diagnostics")};
    const QStringList chinese{QStringLiteral("Vellomark"),    QStringLiteral("新建任务…"),
                              QStringLiteral("打开今日列表"), QStringLiteral("在窗口中捕获"),
                              QStringLiteral("静音飞行提醒"), QStringLiteral("退出 Vellomark"),
                              QStringLiteral("编辑"),         QStringLiteral("撤销"),
                              QStringLiteral("调试"),         QStringLiteral("打开诊断")};
    // Hides the fixture's member of the same name, so the commands in this test follow the local
    // source.
    ui::LanguageSource language;
    QMenuBar menuBar;
    VellomarkCommands commands(&menuBar, {}, language);
    EXPECT_EQ(titles(commands), english);
    // No menu is opened and no event loop runs between the switch and the comparison, so the
    // titles have to be renewed inside setLanguage itself. Switching back to English afterwards
    // shows that the update works in both directions.
    language.setLanguage(AppLanguage::Chinese);
    EXPECT_EQ(titles(commands), chinese);
    language.setLanguage(AppLanguage::English);
    EXPECT_EQ(titles(commands), english);
}

TEST_F(CommandsTest, ItemsPostTheirNotificationsWithTheirShortcuts)
{
    QMenuBar menuBar;
    int settingsOpened = 0;
    VellomarkCommands commands(
        &menuBar, [&] { ++settingsOpened; }, language);
    // An empty key sequence means the action must have no shortcut, and an empty list means it
    // must post nothing, as with Settings, which reports through its callback instead. Quit stays
    // the last row because it sets the termination flag, and rows after it would run in an
    // application that is already ending.
    const struct {
        QAction* action;
        QKeySequence shortcut;
        QStringList posts;
    } cases[] = {
        {commands.newTaskAction(), QKeySequence(QStringLiteral("Ctrl+N")), {NotificationName::createTask}},
        {commands.openTodayListAction(),
         QKeySequence(QStringLiteral("Ctrl+T")),
         {NotificationName::openTodayList}},
        {commands.openCapturePageAction(), QKeySequence(), {NotificationName::startCapturePipeline}},
        {commands.muteFlightRemindersAction(),
         QKeySequence(QStringLiteral("Ctrl+Alt+M")),
         {NotificationName::muteFlightReminders}},
        {commands.openDiagnosticsAction(),
         QKeySequence(QStringLiteral("Ctrl+Shift+D")),
         {NotificationName::openDiagnostics}},
        {commands.settingsAction(), QKeySequence(QStringLiteral("Ctrl+,")), {}},
        {commands.quitAction(),
         QKeySequence(QStringLiteral("Ctrl+Q")),
         {NotificationName::applicationTerminationRequested}},
    };
    for (const auto& entry : cases) {
        // Emptied for each row, so the comparison with the expected list also fails on an extra
        // post or one left from the row before.
        posted.clear();
        EXPECT_EQ(entry.action->shortcut(), entry.shortcut) << entry.action->text().toStdString();
        entry.action->trigger();
        EXPECT_EQ(posted, entry.posts) << entry.action->text().toStdString();
    }
    // All seven actions have run by now, so a count of one also shows that no other action calls
    // the settings callback.
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_TRUE(AppTerminationState::isTerminating()) << "Quit runs the quit sequence";
}

TEST_F(CommandsTest, MuteDoesNotBringTheApplicationForwardButOpenTodayListDoes)
{
    QMenuBar menuBar;
    VellomarkCommands commands(&menuBar, {}, language);
    QWidget main;
    // The commands are never handed this widget; the object name is what marks it as the main
    // window.
    main.setObjectName(QStringLiteral("VellomarkMainWindow"));
    QWidget other;
    main.show();
    other.show();
    QApplication::setActiveWindow(&other);
    commands.muteFlightRemindersAction()->trigger();
    // Read at once, since nothing should have changed. The activation after Open Today List is
    // waited for instead, because the window system may deliver it later.
    EXPECT_EQ(QApplication::activeWindow(), &other);
    commands.openTodayListAction()->trigger();
    EXPECT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &main; }));
}

// The commands' keys act from a window they are attached to (the settings window) as from the
// main window: a command that shows something in the main window brings it forward even when it
// was closed, Mute and Settings leave the activation where it is, Undo takes back what the window
// the key was pressed in offers, and while the main window's page is held by a sheet the page
// commands only bring the window forward.
TEST_F(CommandsTest, KeysActFromAnAttachedWindowAsFromTheMainWindow)
{
    QMainWindow main;
    main.setObjectName(QStringLiteral("VellomarkMainWindow"));
    int settingsOpened = 0;
    VellomarkCommands commands(
        main.menuBar(), [&] { ++settingsOpened; }, language);
    // The callback captures this variable by reference, so each row can change the answer without
    // building the commands again.
    bool pageHeld = false;
    commands.setPageHeld([&] { return pageHeld; });
    QWidget other;
    commands.attachTo(&other);
    int undoneInMain = 0;
    int undoneInOther = 0;
    auto* mainView = new QWidget(&main);
    main.setCentralWidget(mainView);
    // Both targets always answer true to the first callback, so the window in which the key is
    // pressed is all that decides which counter grows.
    new ui::UndoTarget(
        mainView, [] { return true; }, [&] { ++undoneInMain; });
    auto* otherView = new QWidget(&other);
    new ui::UndoTarget(
        otherView, [] { return true; }, [&] { ++undoneInOther; });
    other.show();
    const auto activateOther = [&other] {
        other.activateWindow();
        return test::waitUntil([&other] { return QApplication::activeWindow() == &other; });
    };

    // `mainForward` is the expected visibility of the main window as well as its activation, since
    // every row starts with that window hidden. For "Ctrl+N, page held" the list is empty and the
    // flag true: the window comes forward but no task is requested.
    const struct {
        const char* name;
        QKeyCombination key;
        bool held;
        QStringList posts;
        bool mainForward;
    } cases[] = {
        {"Ctrl+Shift+D", Qt::CTRL | Qt::SHIFT | Qt::Key_D, false, {NotificationName::openDiagnostics}, true},
        {"Ctrl+T", Qt::CTRL | Qt::Key_T, false, {NotificationName::openTodayList}, true},
        {"Ctrl+N", Qt::CTRL | Qt::Key_N, false, {NotificationName::createTask}, true},
        {"Ctrl+Alt+M", Qt::CTRL | Qt::ALT | Qt::Key_M, false, {NotificationName::muteFlightReminders}, false},
        {"Ctrl+,", Qt::CTRL | Qt::Key_Comma, false, {}, false},
        {"Ctrl+Z", Qt::CTRL | Qt::Key_Z, false, {}, false},
        {"Ctrl+Shift+D, page held", Qt::CTRL | Qt::SHIFT | Qt::Key_D, true, {}, true},
        {"Ctrl+N, page held", Qt::CTRL | Qt::Key_N, true, {}, true},
        {"Ctrl+Alt+M, page held",
         Qt::CTRL | Qt::ALT | Qt::Key_M,
         true,
         {NotificationName::muteFlightReminders},
         false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A row that brought the window forward leaves it visible, so it is hidden again;
        // otherwise the visibility check would pass or fail on the previous row's result.
        main.hide();
        ASSERT_TRUE(activateOther());
        pageHeld = entry.held;
        posted.clear();
        QTest::keyClick(&other, entry.key.key(), entry.key.keyboardModifiers());
        EXPECT_EQ(posted, entry.posts);
        EXPECT_EQ(main.isVisible(), entry.mainForward);
        if (entry.mainForward) {
            EXPECT_TRUE(test::waitUntil([&main] { return QApplication::activeWindow() == &main; }));
        } else {
            EXPECT_EQ(QApplication::activeWindow(), &other);
        }
    }
    EXPECT_EQ(settingsOpened, 1);
    // Ctrl+Z was pressed once, in the attached window, so the main window's counter must still be
    // zero although its target offers an undo too.
    EXPECT_EQ(undoneInOther, 1);
    EXPECT_EQ(undoneInMain, 0);

    // From the main window, Undo takes back the main window's change.
    main.show();
    main.activateWindow();
    ASSERT_TRUE(test::waitUntil([&main] { return QApplication::activeWindow() == &main; }));
    QTest::keyClick(&main, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undoneInMain, 1);
    EXPECT_EQ(undoneInOther, 1);

    // Quit from the attached window runs the quit sequence.
    ASSERT_TRUE(activateOther());
    // The last table row posted the mute name and Undo posts nothing, so without this the list
    // would hold two names after Quit.
    posted.clear();
    QTest::keyClick(&other, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(posted, QStringList{NotificationName::applicationTerminationRequested});
    EXPECT_TRUE(AppTerminationState::isTerminating());
}

using MenuBarCommandsTest = CommandsTest;

TEST_F(MenuBarCommandsTest, ShowOpensTheMainWindowOnTheTodayList)
{
    QWidget main;
    main.setObjectName(QStringLiteral("VellomarkMainWindow"));
    int opened = 0;
    QStringList requested;
    // The first callback opens the window and the second receives the name of what to show there,
    // so this object can be tested without the main window's commands.
    VellomarkMenuBarCommands tray(
        [&] {
            ++opened;
            main.show();
        },
        [&](const QString& name) { requested << name; }, language);
    tray.showAction()->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(requested, QStringList{NotificationName::openTodayList});

    tray.quitAction()->trigger();
    // `posted` was not emptied after Show, so the exact match also proves that Show passed its
    // name to the callback and put nothing on the hub.
    EXPECT_EQ(posted, QStringList{NotificationName::applicationTerminationRequested});
}

TEST_F(MenuBarCommandsTest, TitlesFollowTheLanguageWhenTheMenuOpens)
{
    VellomarkMenuBarCommands tray({}, {}, language);
    EXPECT_EQ(tray.showAction()->text(), QStringLiteral("Show Vellomark"));
    EXPECT_EQ(tray.quitAction()->text(), QStringLiteral("Quit"));
    language.setLanguage(AppLanguage::Chinese);
    // Emitted by hand to stand for the user opening the menu, without a popup. The tray texts are
    // expected to be right from this signal on, whereas the menu bar's titles must change at once.
    emit tray.menu()->aboutToShow();
    EXPECT_EQ(tray.showAction()->text(), QStringLiteral("显示 Vellomark"));
    EXPECT_EQ(tray.quitAction()->text(), QStringLiteral("退出"));
    EXPECT_TRUE(tray.showAction()->shortcut().isEmpty());
    EXPECT_TRUE(tray.quitAction()->shortcut().isEmpty());
}

TEST_F(MenuBarCommandsTest, WithoutASystemTrayTheItemStaysHidden)
{
    VellomarkMenuBarCommands tray({}, {}, language);
    // The offscreen platform has no system tray.
    EXPECT_EQ(tray.showInTray(), VellomarkMenuBarCommands::TrayState::Unavailable);
    // Without a tray there is no icon object at all, so code that uses trayIcon() has to expect
    // null.
    EXPECT_EQ(tray.trayIcon(), nullptr);
}

} // namespace
} // namespace vellomark
