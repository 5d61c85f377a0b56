// The agents pane of the running application: each agent's row as detection and the hook
// installer find it on this machine, in both languages.
#include "AgentMonitoring/AgentIntegrationTestSupport.h"
#include "App/StartedAppTest.h"
#include "Core/AgentRun.h"
#include "Platform/AppPaths.h"
#include "Settings/Core/SettingsPane.h"
#include "Settings/SettingsStatusPill.h"
#include "Settings/SettingsSwitch.h"
#include "Settings/SettingsTheme.h"
#include "UI/FocusRing.h"
#include "UI/KeyboardButton.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "support/AccessibilityAudit.h"
#include "support/AccessibleEventLog.h"
#include "support/AwaitTask.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace vellomark {
namespace {

using Provider = AgentHookInstaller::Provider;

class SettingsAgentsPaneTest : public test::StartedAppTest {
protected:
    // Opens the agents pane of the main window's settings page in `language` and waits until
    // the detection it starts has answered.
    SettingsView* openAgentsPane(AppLanguage language)
    {
        ui::LanguageSource::shared().setLanguage(language);
        app->environment().settingsStore().updateLanguage(language);
        SettingsView* settings = showSettingsPage();
        if (settings == nullptr) {
            return nullptr;
        }
        settings->setSelectedSection(SettingsPane::Agents);
        EnvironmentAgentOperations& operations = app->environment().agentOperations();
        test::waitUntil([&] { return operations.agentIntegrationOperation().isIdle(); });
        QCoreApplication::processEvents();
        return settings;
    }
};

// Neither an agent nor its configuration file is here: every row reads "Not installed" and
// still offers the hook, its switch showing the provider's setting, dimmed.
TEST_F(SettingsAgentsPaneTest, WithNoAgentEveryRowOffersTheInstallation)
{
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        const AppCopy copy{language};
        SettingsView* settings = openAgentsPane(language);
        ASSERT_NE(settings, nullptr);
        for (const AgentProvider provider : kAllAgentProviders) {
            SCOPED_TRACE(toRaw(provider).toStdString() + " " + toRaw(language).toStdString());
            const SettingsView::AgentRowControls& row = settings->agentRow(provider);
            EXPECT_EQ(row.pill->title(), copy.pick("Not installed", "未安装"));
            EXPECT_EQ(row.detail->text(),
                      copy.pick("No Vellomark hook is installed.", "尚未安装 Vellomark Hook。"));
            EXPECT_TRUE(row.actionButton->isVisibleTo(settings));
            EXPECT_EQ(row.actionButton->text(), copy.pick("Authorize & Install", "授权并安装"));
            EXPECT_TRUE(row.monitoring->isOn());
            EXPECT_FALSE(row.monitoring->isEnabled());
            EXPECT_FALSE(row.uninstallButton->isVisibleTo(settings));
        }
    }
}

// Space on a row's "Authorize & Install" keeps the keyboard in that row, on the row's state
// that takes the button's place, where a second Space installs nothing more; the focus never
// lands on another agent's control, a screen reader hears each state of the row once, and no
// hidden control of the pane is in its tree.
TEST_F(SettingsAgentsPaneTest, AuthorizeAndInstallByKeysKeepsTheFocusInItsRow)
{
    ASSERT_TRUE(bringUpMainWindow());
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        SCOPED_TRACE(toRaw(language).toStdString());
        const AppCopy copy{language};
        SettingsView* settings = openAgentsPane(language);
        ASSERT_NE(settings, nullptr);
        EnvironmentAgentOperations& operations = app->environment().agentOperations();
        const SettingsView::AgentRowControls& claude = settings->agentRow(AgentProvider::ClaudeCode);
        test::AccessibleEventLog log;
        claude.actionButton->setFocus(Qt::TabFocusReason);
        ui::markKeyboardFocusChange(claude.actionButton);

        QTest::keyClick(claude.actionButton, Qt::Key_Space);
        EXPECT_TRUE(claude.row->isAncestorOf(QApplication::focusWidget()));
        ASSERT_TRUE(test::waitUntil([&] { return operations.agentIntegrationOperation().isIdle(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), claude.pill);
        EXPECT_TRUE(ui::showsFocusRing(claude.pill));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCoreApplication::processEvents();
        ASSERT_TRUE(test::waitUntil([&] { return operations.agentIntegrationOperation().isIdle(); }));
        EXPECT_EQ(QApplication::focusWidget(), claude.pill);
        for (const Provider other : {Provider::Codex, Provider::Cursor}) {
            EXPECT_FALSE(app->environment().agentHookInstaller().hasInstalledHook(other))
                << "a second Space installed another agent";
        }

        QStringList faults;
        QString lastPill;
        QStringList focusOnPill;
        for (const test::AccessibleEventLog::Entry& entry : log.entries()) {
            if (entry.type == QAccessible::Focus && (entry.name.contains(QStringLiteral("Codex")) ||
                                                     entry.name.contains(QStringLiteral("Cursor")))) {
                faults << QStringLiteral("focus on \"%1\"").arg(entry.name);
            }
            if (entry.id == QAccessible::uniqueId(QAccessible::queryAccessibleInterface(claude.pill)) &&
                (entry.type == QAccessible::NameChanged || entry.type == QAccessible::Focus)) {
                lastPill = entry.name;
                if (entry.type == QAccessible::Focus) {
                    focusOnPill << entry.name;
                }
            }
        }
        // The keyboard came to the row's state once, and stayed.
        EXPECT_EQ(focusOnPill.size(), 1) << focusOnPill.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(log.namesToldAgain().join(QLatin1Char('\n')).toStdString(), "");
        // No description twice, and nothing of a view out of sight (another pane) but its going
        // and the new name of a view the reader was told of.
        EXPECT_EQ(log.descriptionsToldAgain().join(QLatin1Char('\n')).toStdString(), "");
        for (const test::AccessibleEventLog::Entry& entry : log.entries()) {
            EXPECT_TRUE(entry.shown || entry.type == QAccessible::ObjectHide ||
                        entry.type == QAccessible::NameChanged)
                << test::AccessibleEventLog::describe({entry}).toStdString();
        }
        EXPECT_EQ(lastPill, claude.pill->title());
        EXPECT_NE(claude.pill->title(), copy.pick("Installing", "安装中"));
        // Nothing of the pane is in the tree hidden, nor named by its agent alone.
        for (const test::AccessibleFound& found : test::findAccessible(settings, QAccessible::Button)) {
            const QString name = found.iface->text(QAccessible::Name);
            EXPECT_FALSE(name.trimmed().isEmpty() || name.startsWith(QLatin1Char(' ')))
                << found.path.toStdString();
            EXPECT_FALSE(found.iface->state().invisible) << found.path.toStdString();
        }

        // The next language starts from no hook, removed as the user removes it.
        if (claude.uninstallButton->isVisible()) {
            claude.uninstallButton->click();
        }
        ASSERT_TRUE(test::waitUntil([&] {
            return operations.agentIntegrationOperation().isIdle() &&
                   !app->environment().agentHookInstaller().hasInstalledHook(Provider::ClaudeCode);
        }));
    }
}

// The pane is in two windows at once: the settings window and the main window's settings page.
// A row's control that goes away or stops taking keys under a window's focus, whichever surface
// (or the guide, straight through the environment) made the change and whichever window is
// active, leaves that window's focus on the row's state, never on another agent's control.
class TwoAgentsPanesTest : public SettingsAgentsPaneTest {
protected:
    void SetUp() override
    {
        // The bridge's socket folder lives in the test's own HOME.
        environment.set(AppPaths::kAgentSocketParentVariable, home().path());
        SettingsAgentsPaneTest::SetUp();
    }
    test::ScopedEnvironment environment;
    // Hooks installed beside the application (its own installations need the helper built next
    // to it), which it then reads as the pane is refreshed.
    void installBeside(const QSet<Provider>& providers)
    {
        const QString helper = home().path() + QStringLiteral("/app/VellomarkAgentHook");
        test::writeScript(helper, "exit 0");
        const AgentHookInstaller installer(home().path(), home().dataHome() + QStringLiteral("/Vellomark"),
                                           helper);
        installer.install(providers);
        app->environment().agentOperations().refreshAgentIntegrationStatus();
        settleOperation();
    }
    // The settings window on its agents pane, left in the background behind the main window.
    SettingsView* openSettingsWindowBehind()
    {
        app->openSettings();
        SettingsView* window = app->settingsWindow();
        if (window == nullptr) {
            return nullptr;
        }
        window->setSelectedSection(SettingsPane::Agents);
        QCoreApplication::processEvents();
        activate(&app->mainWindow());
        settleOperation();
        return window;
    }
    static void activate(QWidget* window)
    {
        QApplication::setActiveWindow(window);
        test::waitUntil([window] { return QApplication::activeWindow() == window; });
    }
    void settleOperation()
    {
        EnvironmentAgentOperations& operations = app->environment().agentOperations();
        test::waitUntil([&] { return operations.agentIntegrationOperation().isIdle(); });
        QCoreApplication::processEvents();
        test::waitUntil([&] { return operations.agentIntegrationOperation().isIdle(); });
        QCoreApplication::processEvents();
    }
    bool installed(Provider provider)
    {
        return app->environment().agentHookInstaller().hasInstalledHook(provider);
    }
    // The keyboard on `control` in its window, its ring showing, whether the window is active or not.
    static void focusByKeyboard(QWidget* control)
    {
        control->setFocus(Qt::TabFocusReason);
        ui::markKeyboardFocusChange(control);
    }
    // Each focus event the log holds, and each name or state a screen reader was told more than
    // once for one view.
    static QStringList focusedNames(const test::AccessibleEventLog& log)
    {
        QStringList names;
        for (const test::AccessibleEventLog::Entry& entry : log.entries()) {
            if (entry.type == QAccessible::Focus) {
                names << entry.name;
            }
        }
        return names;
    }
};

TEST_F(TwoAgentsPanesTest, AChangeFromAnySurfaceLeavesEachWindowsFocusInTheRowItChanged)
{
    ASSERT_TRUE(bringUpMainWindow());
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        SCOPED_TRACE(toRaw(language).toStdString());
        const AppCopy copy{language};
        SettingsView* page = openAgentsPane(language);
        ASSERT_NE(page, nullptr);
        SettingsView* window = openSettingsWindowBehind();
        ASSERT_NE(window, nullptr);
        EnvironmentAgentOperations& operations = app->environment().agentOperations();

        // Codex is installed; the settings window, in the background, has its keyboard on
        // "Uninstall Codex"; Space on the page's own "Uninstall Codex" removes it.
        installBeside({Provider::Codex});
        const SettingsView::AgentRowControls& windowCodex = window->agentRow(AgentProvider::Codex);
        const SettingsView::AgentRowControls& pageCodex = page->agentRow(AgentProvider::Codex);
        ASSERT_TRUE(windowCodex.uninstallButton->isVisibleTo(window));
        focusByKeyboard(windowCodex.uninstallButton);
        ASSERT_EQ(window->focusWidget(), windowCodex.uninstallButton);
        {
            // The log holds the focus coming to the button, as a reader follows it.
            test::AccessibleEventLog log;
            focusByKeyboard(pageCodex.uninstallButton);
            ASSERT_EQ(QApplication::focusWidget(), pageCodex.uninstallButton);
            QTest::keyClick(pageCodex.uninstallButton, Qt::Key_Space);
            settleOperation();
            EXPECT_FALSE(installed(Provider::Codex));
            EXPECT_EQ(window->focusWidget(), windowCodex.pill);
            EXPECT_EQ(QApplication::focusWidget(), pageCodex.pill);
            EXPECT_TRUE(ui::showsFocusRing(pageCodex.pill));
            // The outcome is announced once, by the window the user acts in (the other keeps its
            // words current), no view is told a name twice, and nothing of another agent has the
            // focus on the way.
            const QString outcome =
                copy.pick("Vellomark-owned hooks were removed.", "Vellomark 自有 Hook 已移除。");
            QStringList told;
            for (const test::AccessibleEventLog::Entry& entry : log.entries()) {
                told << QStringLiteral("%1 %2 %3").arg(int(entry.type)).arg(int(entry.role)).arg(entry.name);
            }
            const auto announced = [&](const test::AccessibleEventLog::Entry& entry) {
                return entry.name == outcome && entry.type == QAccessible::ObjectShow;
            };
            EXPECT_EQ(std::count_if(log.entries().begin(), log.entries().end(), announced), 1)
                << told.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(focusedNames(log), (QStringList{pageCodex.uninstallButton->accessibleName(),
                                                      copy.pick("Uninstalling", "卸载中")}))
                << told.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(log.namesToldAgain().join(QLatin1Char('\n')).toStdString(), "");
        }
        // Back in the settings window the keyboard is on Codex's state: Space installs nothing.
        activate(window);
        EXPECT_EQ(QApplication::focusWidget(), windowCodex.pill);
        QTest::keyClick(windowCodex.pill, Qt::Key_Space);
        settleOperation();
        for (const Provider provider : {Provider::ClaudeCode, Provider::Codex, Provider::Cursor}) {
            EXPECT_FALSE(installed(provider)) << "one Space installed an agent";
        }

        // The settings window active, the main window's page has its keyboard on "Authorize &
        // Install Claude Code"; the installation comes from the settings window, then from the
        // environment as the guide makes it while neither pane is active.
        const SettingsView::AgentRowControls& pageClaude = page->agentRow(AgentProvider::ClaudeCode);
        const SettingsView::AgentRowControls& windowClaude = window->agentRow(AgentProvider::ClaudeCode);
        focusByKeyboard(pageClaude.actionButton);
        activate(window);
        ASSERT_EQ(app->mainWindow().focusWidget(), pageClaude.actionButton);
        focusByKeyboard(windowClaude.actionButton);
        QTest::keyClick(windowClaude.actionButton, Qt::Key_Space);
        settleOperation();
        EXPECT_EQ(app->mainWindow().focusWidget(), pageClaude.pill);
        EXPECT_EQ(QApplication::focusWidget(), windowClaude.pill);
        activate(&app->mainWindow());
        EXPECT_EQ(QApplication::focusWidget(), pageClaude.pill);

        // The guide's installation of Codex, with the settings window's keyboard on its
        // "Authorize & Install Codex" and the page's on "Uninstall Claude Code", which waits
        // while the installation runs: each keyboard rests on its own row's state.
        installBeside({Provider::ClaudeCode});
        focusByKeyboard(pageClaude.uninstallButton);
        focusByKeyboard(windowCodex.actionButton);
        ASSERT_EQ(window->focusWidget(), windowCodex.actionButton);
        test::awaitTask(operations.authorizeAgentMonitoring({Provider::Codex}));
        settleOperation();
        EXPECT_EQ(window->focusWidget(), windowCodex.pill);
        EXPECT_EQ(app->mainWindow().focusWidget(), pageClaude.pill);

        // The next language starts from no hook.
        ASSERT_TRUE(test::waitUntil([&] { return operations.agentIntegrationOperation().isIdle(); }));
        test::awaitTask(
            operations.uninstallAgentMonitoring({Provider::ClaudeCode, Provider::Codex, Provider::Cursor}));
        settleOperation();
        window->close();
        activate(&app->mainWindow());
    }
}

// Space on "Test Vellomark receiver" and on "Uninstall all Vellomark hooks" keeps the keyboard on
// the button pressed while the work runs and after it; a second Space there starts nothing while
// the work runs. Turning a row's switch off leaves the keyboard on its row, and no other control
// is named on the way.
TEST_F(TwoAgentsPanesTest, SpaceOnTheReceiverTestUninstallAllAndARowSwitchKeepsTheFocusThere)
{
    ASSERT_TRUE(bringUpMainWindow());
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        SCOPED_TRACE(toRaw(language).toStdString());
        SettingsView* page = openAgentsPane(language);
        ASSERT_NE(page, nullptr);
        EnvironmentAgentOperations& operations = app->environment().agentOperations();
        installBeside({Provider::ClaudeCode});
        operations.updateAgentMonitoringEnabled(true);
        settleOperation();
        ASSERT_TRUE(app->environment().settingsStore().settings().agentMonitoringEnabled);

        // The row's switch off.
        const SettingsView::AgentRowControls& claude = page->agentRow(AgentProvider::ClaudeCode);
        // (The last language's "Uninstall all" switched the row off.)
        operations.updateAgentProviderMonitoring(Provider::ClaudeCode, true);
        settleOperation();
        ASSERT_TRUE(claude.monitoring->isEnabled() && claude.monitoring->isOn());
        focusByKeyboard(claude.monitoring);
        {
            test::AccessibleEventLog log;
            QTest::keyClick(claude.monitoring, Qt::Key_Space);
            settleOperation();
            EXPECT_FALSE(claude.monitoring->isOn());
            EXPECT_TRUE(claude.row->isAncestorOf(QApplication::focusWidget()));
            for (const QString& name : focusedNames(log)) {
                EXPECT_FALSE(name == claude.uninstallButton->accessibleName() ||
                             name.contains(QStringLiteral("Codex")) ||
                             name.contains(QStringLiteral("Cursor")))
                    << "focus named on the way: " << name.toStdString();
            }
        }
        claude.monitoring->setFocus(Qt::TabFocusReason);
        QTest::keyClick(claude.monitoring, Qt::Key_Space);
        settleOperation();
        ASSERT_TRUE(claude.monitoring->isOn());

        // The master switch off and on again: the detection after each change leaves it where it was.
        SettingsSwitch* master = page->agentMasterSwitch();
        focusByKeyboard(master);
        for (const bool on : {false, true}) {
            test::AccessibleEventLog log;
            QTest::keyClick(master, Qt::Key_Space);
            EXPECT_EQ(QApplication::focusWidget(), master);
            settleOperation();
            EXPECT_EQ(master->isOn(), on);
            EXPECT_EQ(QApplication::focusWidget(), master);
            EXPECT_EQ(focusedNames(log), QStringList{});
        }

        for (VellomarkModalButton* button : {page->bridgeTestButton(), page->uninstallAllButton()}) {
            SCOPED_TRACE(button->text().toStdString());
            ASSERT_TRUE(ui::isButtonAvailable(button));
            focusByKeyboard(button);
            test::AccessibleEventLog log;
            QTest::keyClick(button, Qt::Key_Space);
            EXPECT_EQ(QApplication::focusWidget(), button);
            // A second Space while the work runs starts nothing.
            if (!operations.agentIntegrationOperation().isIdle()) {
                EXPECT_FALSE(ui::isButtonAvailable(button));
                QTest::keyClick(button, Qt::Key_Space);
            }
            settleOperation();
            EXPECT_EQ(QApplication::focusWidget(), button);
            EXPECT_TRUE(ui::showsFocusRing(button));
            EXPECT_EQ(focusedNames(log), QStringList{});
            EXPECT_EQ(log.namesToldAgain().join(QLatin1Char('\n')).toStdString(), "");
        }
        EXPECT_FALSE(installed(Provider::ClaudeCode));
        // Nothing left to remove: the button is disabled as usual once the keyboard moves on.
        EXPECT_FALSE(ui::isButtonAvailable(page->uninstallAllButton()));
        QTest::keyClick(page->uninstallAllButton(), Qt::Key_Tab);
        EXPECT_FALSE(page->uninstallAllButton()->isEnabled());
    }
}

// Cursor's configuration file is here without Cursor and without the hook: its row asks for a
// repair.
class LeftOverConfigurationTest : public SettingsAgentsPaneTest {
protected:
    void SetUp() override
    {
        fakes.detectAgents = [] {
            QList<AgentProviderDetector::Detection> detections;
            for (const Provider provider : AgentHookInstaller::kAllProviders) {
                AgentProviderDetector::Detection detection;
                detection.provider = provider;
                if (provider == Provider::Cursor) {
                    detection.configurationPresent = true;
                    detection.configurationStatus = AgentProviderDetector::ConfigurationStatus::Valid;
                }
                detections.append(detection);
            }
            return detections;
        };
        SettingsAgentsPaneTest::SetUp();
    }
};

TEST_F(LeftOverConfigurationTest, AConfigurationFileWithoutAgentOrHookNeedsRepair)
{
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        const AppCopy copy{language};
        SettingsView* settings = openAgentsPane(language);
        ASSERT_NE(settings, nullptr);
        const SettingsView::AgentRowControls& cursor = settings->agentRow(AgentProvider::Cursor);
        EXPECT_EQ(cursor.pill->title(), copy.pick("Repair needed", "需修复"));
        EXPECT_EQ(cursor.detail->text(), copy.pick("The hook file, helper, or local receiver is unavailable; "
                                                   "run Repair.",
                                                   "Hook 配置、Helper 或本地接收器不可用，请点击修复。"));
        EXPECT_EQ(cursor.detail->color(), SettingsTheme::destructive());
        EXPECT_TRUE(cursor.actionButton->isVisibleTo(settings));
        EXPECT_EQ(cursor.actionButton->text(), copy.pick("Repair", "修复"));
        EXPECT_EQ(settings->agentRow(AgentProvider::Codex).pill->title(),
                  copy.pick("Not installed", "未安装"));
    }
}

// Codex is here with Vellomark's hooks in its configuration, monitoring is on and listened
// to, and the user has not yet said they trusted the hooks in Codex.
class CodexHooksInstalledTest : public SettingsAgentsPaneTest {
protected:
    void SetUp() override
    {
        // The bridge's socket folder lives in the test's own HOME.
        environment.set(AppPaths::kAgentSocketParentVariable, home().path());
        fakes.detectAgents = [] {
            QList<AgentProviderDetector::Detection> detections;
            for (const Provider provider : AgentHookInstaller::kAllProviders) {
                AgentProviderDetector::Detection detection;
                detection.provider = provider;
                if (provider == Provider::Codex) {
                    detection.executablePath = QStringLiteral("/usr/bin/codex");
                    detection.version = QStringLiteral("9.9.9");
                    detection.compatibility = AgentProviderDetector::Compatibility::Supported;
                    detection.configurationPresent = true;
                    detection.configurationStatus = AgentProviderDetector::ConfigurationStatus::Valid;
                }
                detections.append(detection);
            }
            return detections;
        };
        const QString helper = home().path() + QStringLiteral("/app/VellomarkAgentHook");
        test::writeScript(helper, "exit 0");
        const AgentHookInstaller installer(home().path(), home().dataHome() + QStringLiteral("/Vellomark"),
                                           helper);
        installer.install({Provider::Codex});
        ASSERT_TRUE(installer.hasInstalledHook(Provider::Codex));
        SettingsAgentsPaneTest::SetUp();
        EnvironmentAgentOperations& operations = app->environment().agentOperations();
        ASSERT_TRUE(test::waitUntil([&] { return operations.agentIntegrationOperation().isIdle(); }));
        operations.updateAgentMonitoringEnabled(true);
        ASSERT_TRUE(app->environment().agentMonitorCoordinator().isListening());
    }

    // An event of Codex, as its hook sends it.
    void codexEvent(AgentHookEvent event)
    {
        AgentHookEnvelopeV1 envelope;
        envelope.provider = AgentProvider::Codex;
        envelope.event = event;
        envelope.sessionHash = QString(64, QLatin1Char('a'));
        envelope.turnHash = QString(64, QLatin1Char('b'));
        envelope.occurredAt = fakes.clock.now();
        app->environment().agentMonitorCoordinator().handle(envelope);
        QCoreApplication::processEvents();
    }

    test::ScopedEnvironment environment;
};

// Codex asks for trust hook by hook, so an event from one hook does not show that the others
// are trusted: the row waits for the user's word, and "I trusted it in Codex" moves it on.
TEST_F(CodexHooksInstalledTest, AnEventLeavesTheRowWaitingForTrustUntilTheUserConfirmsIt)
{
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        SCOPED_TRACE(toRaw(language).toStdString());
        const AppCopy copy{language};
        app->environment().settingsStore().updateCodexHooksTrustConfirmed(false);
        SettingsView* settings = openAgentsPane(language);
        ASSERT_NE(settings, nullptr);
        const SettingsView::AgentRowControls& codex = settings->agentRow(AgentProvider::Codex);

        codexEvent(AgentHookEvent::Started);
        EXPECT_TRUE(app->environment().settingsStore().isAgentConnectionVerified(AgentProvider::Codex));
        EXPECT_EQ(codex.pill->title(), copy.pick("Waiting for Codex trust", "等待 Codex 信任"));
        EXPECT_EQ(codex.detail->text(),
                  copy.pick("Codex app: open Settings > Hooks > User configuration and trust each pending "
                            "Vellomark item. Codex CLI: enter /hooks. Then return here.",
                            "Codex 桌面版：打开“设置 → 钩子 → 用户配置”，逐项信任 Vellomark 的待审核内容；"
                            "Codex CLI 可输入 /hooks。完成后回到这里。"));
        ASSERT_TRUE(codex.actionButton->isVisibleTo(settings));
        EXPECT_EQ(codex.actionButton->text(), copy.pick("I trusted it in Codex", "我已在 Codex 中信任"));

        codex.actionButton->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(app->environment().settingsStore().settings().codexHooksTrustConfirmed);
        EXPECT_EQ(codex.pill->title(), copy.pick("Ready · awaiting first turn", "已就绪 · 等待首次任务"));
        EXPECT_FALSE(codex.actionButton->isVisibleTo(settings));
        // The next event shows the hook path works.
        codexEvent(AgentHookEvent::Completed);
        EXPECT_EQ(codex.pill->title(), copy.pick("Connected", "已连接"));
    }
}

} // namespace
} // namespace vellomark
