#include "App/AppEnvironment.h"
#include "App/AppTerminationState.h"
#include "App/FakeAppDependencies.h"
#include "App/NotificationHub.h"
#include "App/VellomarkCommands.h"
#include "App/VellomarkMenuBarCommands.h"
#include "support/FakeClock.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace vellomark {
namespace {

class CommandsTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override
    {
        AppTerminationState::resetForTesting();
        connection = QObject::connect(&NotificationHub::defaultHub(), &NotificationHub::posted,
                                      [this](const QString& name, const QVariant&) { posted << name; });
    }
    void TearDown() override
    {
        QObject::disconnect(connection);
        AppTerminationState::resetForTesting();
    }

    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    QMetaObject::Connection connection;
    QStringList posted;
};

QStringList titles(const VellomarkCommands& commands)
{
    return {commands.vellomarkMenu()->title(),
            commands.openTodayListAction()->text(),
            commands.muteFlightRemindersAction()->text(),
            commands.quitAction()->text(),
            commands.debugMenu()->title(),
            commands.openDiagnosticsAction()->text()};
}

TEST_F(CommandsTest, TitlesFollowTheStoredLanguageExactly)
{
    const QStringList english{QStringLiteral("Vellomark"),
                              QStringLiteral("Open Today List"),
                              QStringLiteral("Mute Flight Reminders"),
                              QStringLiteral("Quit Vellomark"),
                              QStringLiteral("Debug"),
                              QStringLiteral("Open Diagnostics")};
    const QStringList chinese{QStringLiteral("Vellomark"),    QStringLiteral("打开今日列表"),
                              QStringLiteral("静音飞行提醒"), QStringLiteral("退出 Vellomark"),
                              QStringLiteral("调试"),         QStringLiteral("打开诊断")};
    const struct {
        std::optional<QString> stored;
        QStringList expected;
    } cases[] = {
        {std::nullopt, english},
        {QStringLiteral("en"), english},
        {QStringLiteral("zh-hans"), english},
        {QStringLiteral("zh"), english},
        {QStringLiteral("zh-Hans"), chinese},
    };
    QMenuBar menuBar;
    VellomarkCommands commands(&menuBar, defaults, {});
    for (const auto& entry : cases) {
        if (entry.stored) {
            defaults->setString(QStringLiteral("app.language"), *entry.stored);
        }
        commands.refreshTitles();
        EXPECT_EQ(titles(commands), entry.expected)
            << entry.stored.value_or(QStringLiteral("<absent>")).toStdString();
    }
}

TEST_F(CommandsTest, ItemsPostTheirNotificationsWithTheirShortcuts)
{
    QMenuBar menuBar;
    int settingsOpened = 0;
    VellomarkCommands commands(&menuBar, defaults, [&] { ++settingsOpened; });
    const struct {
        QAction* action;
        QKeySequence shortcut;
        QStringList posts;
    } cases[] = {
        {commands.openTodayListAction(),
         QKeySequence(QStringLiteral("Ctrl+T")),
         {NotificationName::openTodayList}},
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
        posted.clear();
        EXPECT_EQ(entry.action->shortcut(), entry.shortcut) << entry.action->text().toStdString();
        entry.action->trigger();
        EXPECT_EQ(posted, entry.posts) << entry.action->text().toStdString();
    }
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_TRUE(AppTerminationState::isTerminating()) << "Quit runs the quit sequence";
}

TEST_F(CommandsTest, MuteDoesNotBringTheApplicationForwardButOpenTodayListDoes)
{
    QMenuBar menuBar;
    VellomarkCommands commands(&menuBar, defaults, {});
    QWidget main;
    main.setObjectName(QStringLiteral("VellomarkMainWindow"));
    QWidget other;
    main.show();
    other.show();
    QApplication::setActiveWindow(&other);
    commands.muteFlightRemindersAction()->trigger();
    EXPECT_EQ(QApplication::activeWindow(), &other);
    commands.openTodayListAction()->trigger();
    EXPECT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &main; }));
}

class MenuBarCommandsTest : public CommandsTest {
protected:
    std::unique_ptr<AppEnvironment> boot()
    {
        fakes.defaults = defaults;
        return AppEnvironment::bootstrap(fakes.make());
    }

    test::FakeAppDependencies fakes;
    test::FakeClock& clock = fakes.clock;
    test::MemoryLogSink log;
};

TEST_F(MenuBarCommandsTest, ShowOpensTheMainWindowOnTheTodayList)
{
    auto environment = boot();
    QWidget main;
    main.setObjectName(QStringLiteral("VellomarkMainWindow"));
    int opened = 0;
    VellomarkMenuBarCommands tray(*environment, [&] {
        ++opened;
        main.show();
    });
    tray.showAction()->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(posted.isEmpty());
    clock.advance(80ms);
    EXPECT_EQ(posted, QStringList{NotificationName::openTodayList});
    EXPECT_TRUE(main.isVisible());

    posted.clear();
    tray.quitAction()->trigger();
    EXPECT_EQ(posted, QStringList{NotificationName::applicationTerminationRequested});
}

TEST_F(MenuBarCommandsTest, TitlesFollowTheLanguageWhenTheMenuOpens)
{
    auto environment = boot();
    VellomarkMenuBarCommands tray(*environment, {});
    EXPECT_EQ(tray.showAction()->text(), QStringLiteral("Show Vellomark"));
    EXPECT_EQ(tray.quitAction()->text(), QStringLiteral("Quit"));
    environment->updateLanguage(AppLanguage::Chinese);
    emit tray.menu()->aboutToShow();
    EXPECT_EQ(tray.showAction()->text(), QStringLiteral("显示 Vellomark"));
    EXPECT_EQ(tray.quitAction()->text(), QStringLiteral("退出"));
    EXPECT_TRUE(tray.showAction()->shortcut().isEmpty());
    EXPECT_TRUE(tray.quitAction()->shortcut().isEmpty());
}

TEST_F(MenuBarCommandsTest, WithoutASystemTrayTheItemStaysHidden)
{
    auto environment = boot();
    VellomarkMenuBarCommands tray(*environment, {});
    // The offscreen platform has no system tray.
    EXPECT_FALSE(tray.showWhenAvailable());
    EXPECT_EQ(tray.trayIcon(), nullptr);
}

} // namespace
} // namespace vellomark
