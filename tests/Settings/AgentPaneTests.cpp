/*
 * Checks the words, colours and actions the settings show for each agent integration, first as
 * plain functions and then in a live SettingsView. The presentation tests map a health, message
 * key or problem to its text in English and Chinese. The pane tests set the state of the rig's
 * fake agent operations, open the view, and read its controls. Clicks travel the other way: the
 * fake records each request as a string in rig.agents.calls, which the tests compare. State
 * changed while a view is open is followed by rig.agents.publish() before the controls are read
 * again.
 */
#include "Settings/Core/AgentIntegrationPresentation.h"
#include "Settings/SettingsStatusPill.h"
#include "Settings/SettingsSwitch.h"
#include "Settings/SettingsTestRig.h"
#include "Settings/SettingsTheme.h"
#include "UI/KeyboardButton.h"
#include "UI/LanguageSource.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using Health = AgentIntegrationOperations::Health;
using Activity = AgentIntegrationOperations::Activity;
namespace Words = AgentIntegrationPresentation;

// Walks a table with one line for each health, so a change to a pill's colour, its title or the
// action offered shows up here in both languages.
TEST(AgentIntegrationPresentation, HealthPillsDetailsAndActions)
{
    const AppCopy english;
    const AppCopy chinese{AppLanguage::Chinese};
    // The Chinese titles are UTF-8 bytes in plain char strings, which is why the loop converts
    // them with QString::fromUtf8 before comparing.
    const struct {
        Health health;
        SettingsPillStyle style;
        const char* title;
        const char* chineseTitle;
        Words::RowAction action;
    } cases[] = {
        {Health::NotInstalled, SettingsPillStyle::Neutral, "Not installed", "未安装",
         Words::RowAction::AuthorizeAndInstall},
        {Health::PendingAuthorization, SettingsPillStyle::Warning, "Authorization needed", "待授权",
         Words::RowAction::AuthorizeAndInstall},
        {Health::Installing, SettingsPillStyle::Warning, "Installing", "安装中",
         Words::RowAction::Installing},
        {Health::Uninstalling, SettingsPillStyle::Warning, "Uninstalling", "卸载中",
         Words::RowAction::Removing},
        {Health::WaitingCodexTrust, SettingsPillStyle::Warning, "Waiting for Codex trust", "等待 Codex 信任",
         Words::RowAction::ConfirmCodexTrust},
        {Health::ReadyForFirstRun, SettingsPillStyle::Warning, "Ready · awaiting first turn",
         "已就绪 · 等待首次任务", Words::RowAction::None},
        {Health::Connected, SettingsPillStyle::Success, "Connected", "已连接", Words::RowAction::None},
        {Health::Paused, SettingsPillStyle::Neutral, "Paused", "已暂停", Words::RowAction::None},
        {Health::NeedsUpgrade, SettingsPillStyle::Warning, "Upgrade needed", "需升级",
         Words::RowAction::UpgradeHint},
        {Health::NeedsRepair, SettingsPillStyle::Warning, "Repair needed", "需修复",
         Words::RowAction::Repair},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(Words::healthPillStyle(entry.health), entry.style) << entry.title;
        EXPECT_EQ(Words::healthTitle(entry.health, english), QString::fromUtf8(entry.title));
        EXPECT_EQ(Words::healthTitle(entry.health, chinese), QString::fromUtf8(entry.chineseTitle));
        EXPECT_EQ(Words::rowAction(entry.health), entry.action) << entry.title;
        // The detail text must not speak of a Mac, whatever the health.
        EXPECT_FALSE(Words::healthDetail(entry.health, AgentProvider::Codex, english).contains("Mac"));
    }
    // The provider's name becomes part of the sentence, so the same health is checked with
    // different providers and in both languages.
    EXPECT_EQ(
        Words::healthDetail(Health::ReadyForFirstRun, AgentProvider::ClaudeCode, english),
        QStringLiteral("The local receiver is ready. Submit a new root turn in Claude Code; this changes to "
                       "Connected only after Vellomark receives it."));
    EXPECT_EQ(
        Words::healthDetail(Health::ReadyForFirstRun, AgentProvider::Cursor, chinese),
        QStringLiteral(
            "本地接收器已就绪。请在 Cursor 提交一个新的根回合；Vellomark 实际收到后才会变为“已连接”。"));
    // Codex has wording of its own for this health: it asks for a new task, where the other two
    // providers are asked for a new root turn.
    EXPECT_TRUE(Words::healthDetail(Health::ReadyForFirstRun, AgentProvider::Codex, english)
                    .contains("new Codex task"));
    // This action is a sentence to read, not a button to press. The pane shows it in a separate
    // upgradeHint label.
    EXPECT_EQ(Words::rowActionTitle(Words::RowAction::UpgradeHint, english),
              QStringLiteral("Upgrade this Agent, then refresh detection."));
    EXPECT_EQ(
        Words::integrationMessage(QStringLiteral("codex_trusted_waiting_event"), english),
        QStringLiteral("Trust confirmation recorded. Create a new Codex task and submit one prompt to verify "
                       "the real hook path."));
    EXPECT_EQ(Words::integrationMessage(QStringLiteral("install_failed"), chinese),
              QStringLiteral("安装失败，现有配置未被覆盖。"));
    // A key without a translation comes back unchanged, so an unfamiliar message is still visible
    // in the settings and not silently blank.
    EXPECT_EQ(Words::integrationMessage(QStringLiteral("something_new"), chinese),
              QStringLiteral("something_new"));
    EXPECT_EQ(Words::providerSymbol(AgentProvider::Cursor), QStringLiteral("cursorarrow.rays"));
    EXPECT_EQ(Words::providerSymbol(AgentProvider::Codex), QStringLiteral("terminal"));
}

// integrationOutcome joins a message key with the problem behind it. The key picks the opening
// words, the problem's reason picks the explanation and the advice, and the path is inserted into
// the text.
TEST(AgentIntegrationPresentation, AFailureNamesItsReason)
{
    const AppCopy english;
    const AppCopy chinese{AppLanguage::Chinese};
    const AgentHookProblem readOnly{
        AgentHookProblem::Reason::ReadOnly, QStringLiteral("/h/.codex/hooks.json"), {}};
    EXPECT_EQ(Words::integrationOutcome(QStringLiteral("install_failed"), readOnly, english),
              QStringLiteral("Installation failed: /h/.codex/hooks.json is read-only, so Vellomark left it "
                             "unchanged. Give yourself write permission on it, then try again."));
    EXPECT_EQ(
        Words::integrationOutcome(QStringLiteral("uninstall_failed"), readOnly, chinese),
        QString::fromUtf8("卸载失败：/h/.codex/hooks.json 是只读文件，Vellomark 未做改动。请先为自己开启它的"
                          "写权限，再重试。"));
    // A problem can come with a success too. The hooks are gone, yet the outcome has to say why
    // the helper stayed and what is left to do.
    const AgentHookProblem kept{
        AgentHookProblem::Reason::EditedEntryKept, QStringLiteral("/h/.claude/settings.json"), {}};
    EXPECT_EQ(
        Words::integrationOutcome(QStringLiteral("uninstalled"), kept, english),
        QStringLiteral("Vellomark-owned hooks were removed. An entry you changed in /h/.claude/settings.json "
                       "still runs the Vellomark helper, so the helper was kept. Remove that entry to "
                       "finish."));
    // Without a problem the outcome falls back to the plain message for the same key.
    EXPECT_EQ(Words::integrationOutcome(QStringLiteral("install_failed"), std::nullopt, english),
              Words::integrationMessage(QStringLiteral("install_failed"), english));
}

class AgentPaneTest : public ::testing::Test {
protected:
    // Builds the pane from the rig's present state, so a test sets up rig.agents and the settings
    // store before calling this. A second call replaces the view, and references to the old one or
    // its rows are then invalid.
    SettingsView& open()
    {
        view = std::make_unique<SettingsView>(rig.services(), SettingsPane::Agents);
        return *view;
    }

    // Declared before the view so that it is destroyed after it; the view works with the services
    // the rig provides.
    test::SettingsRig rig;
    std::unique_ptr<SettingsView> view;
};

// With no agent and no hook on the machine every row reads "Not installed" and offers the
// installation; its switch shows the provider's setting (on by default), dimmed.
TEST_F(AgentPaneTest, NothingInstalledOffersOnlyInstallation)
{
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        const AppCopy copy{language};
        // The language is set in two places, the shared source and the rig's settings store, and
        // both have to agree before the view is built.
        ui::LanguageSource::shared().setLanguage(language);
        rig.settingsStore.updateLanguage(language);
        // Cleared after the language change and right before opening, so the list shows what
        // opening the pane requests: a single refresh.
        rig.agents.calls.clear();
        SettingsView& settings = open();
        EXPECT_EQ(rig.agents.calls, QStringList{"refresh"});
        // The master switch needs at least one installed provider, and the subtitle below tells
        // the user so.
        EXPECT_FALSE(settings.agentMasterSwitch()->isEnabled());
        EXPECT_EQ(settings.agentMasterSubtitle()->text(),
                  copy.pick("Authorize and install at least one provider below first.",
                            "请先在下方授权并安装至少一个 Provider。"));
        EXPECT_FALSE(settings.uninstallAllButton()->isEnabled());
        EXPECT_FALSE(settings.bridgeTestButton()->isEnabled());
        for (AgentProvider provider : kAllAgentProviders) {
            SCOPED_TRACE(toRaw(provider).toStdString() + " " + toRaw(language).toStdString());
            const SettingsView::AgentRowControls& row = settings.agentRow(provider);
            EXPECT_EQ(row.pill->title(), copy.pick("Not installed", "未安装"));
            EXPECT_EQ(row.pill->style(), SettingsPillStyle::Neutral);
            EXPECT_EQ(row.detail->text(),
                      copy.pick("No Vellomark hook is installed.", "尚未安装 Vellomark Hook。"));
            EXPECT_EQ(row.detail->color(), SettingsTheme::secondaryText());
            // On and disabled at once: the switch shows the stored setting, while the missing hook
            // keeps it from being changed.
            EXPECT_TRUE(row.monitoring->isOn());
            EXPECT_FALSE(row.monitoring->isEnabled());
            // The view is never shown on a screen here, so isVisible() would be false for every
            // control. isVisibleTo() tells whether the control would appear if the view were
            // shown.
            EXPECT_FALSE(row.uninstallButton->isVisibleTo(&settings));
            EXPECT_TRUE(row.actionButton->isVisibleTo(&settings));
            EXPECT_EQ(row.actionButton->text(), copy.pick("Authorize & Install", "授权并安装"));
        }
        settings.agentRow(AgentProvider::Cursor).actionButton->click();
        // Only the last call is compared, because the refresh from opening the pane is still in
        // the list.
        EXPECT_EQ(rig.agents.calls.last(), QStringLiteral("authorize CURSOR"));
    }
    // The language source is shared by the whole process and outlives the rig, so it is put back
    // for the tests that run afterwards.
    ui::LanguageSource::shared().setLanguage(AppLanguage::English);
}

TEST_F(AgentPaneTest, ControlsFollowTheIntegrationState)
{
    // Installation and health are set separately. Cursor has a health but is not installed, which
    // leaves its monitoring switch disabled further down.
    rig.agents.installed = {{AgentProvider::ClaudeCode, true}, {AgentProvider::Codex, true}};
    rig.agents.healths = {{AgentProvider::ClaudeCode, Health::Connected},
                          {AgentProvider::Codex, Health::WaitingCodexTrust},
                          {AgentProvider::Cursor, Health::NeedsUpgrade}};
    rig.settingsStore.updateAgentMonitoringEnabled(true);
    SettingsView& settings = open();
    const auto& claude = settings.agentRow(AgentProvider::ClaudeCode);
    const auto& codex = settings.agentRow(AgentProvider::Codex);
    const auto& cursor = settings.agentRow(AgentProvider::Cursor);
    // Two installed providers are enough to unlock the master switch, although one of them still
    // waits for trust.
    EXPECT_TRUE(settings.agentMasterSwitch()->isEnabled());
    EXPECT_TRUE(settings.agentMasterSwitch()->isOn());
    EXPECT_TRUE(settings.bridgeTestButton()->isEnabled());
    EXPECT_EQ(claude.pill->style(), SettingsPillStyle::Success);
    // A connected provider has nothing left to do, so its row offers only the uninstall button.
    EXPECT_FALSE(claude.actionButton->isVisibleTo(&settings));
    EXPECT_TRUE(claude.uninstallButton->isVisibleTo(&settings));
    EXPECT_EQ(codex.actionButton->text(), QStringLiteral("I trusted it in Codex"));
    // For an outdated agent the hint takes the place of the action button, since there is nothing
    // to click.
    EXPECT_FALSE(cursor.actionButton->isVisibleTo(&settings));
    EXPECT_TRUE(cursor.upgradeHint->isVisibleTo(&settings));
    EXPECT_FALSE(cursor.monitoring->isEnabled());

    // Drops the refresh made on opening, so that the comparison below sees the click alone.
    rig.agents.calls.clear();
    codex.actionButton->click();
    EXPECT_EQ(rig.agents.calls, QStringList{"trust"});
    EXPECT_EQ(
        settings.agentOutcome()->text(),
        QStringLiteral("Trust confirmation recorded. Create a new Codex task and submit one prompt to verify "
                       "the real hook path."));
    // Each entry clicks one control and names the one request it must cause. The switches start
    // out on, so a click asks for 0; "uninstall all" names all three providers, including Cursor,
    // which is not installed.
    const struct {
        const char* name;
        std::function<void()> act;
        QString call;
    } actions[] = {
        {"master", [&] { settings.agentMasterSwitch()->click(); }, "monitoring 0"},
        {"provider", [&] { claude.monitoring->click(); }, "provider CLAUDE_CODE 0"},
        {"test", [&] { settings.bridgeTestButton()->click(); }, "test"},
        {"uninstall one", [&] { codex.uninstallButton->click(); }, "uninstall CODEX"},
        {"uninstall all", [&] { settings.uninstallAllButton()->click(); },
         "uninstall CLAUDE_CODE,CODEX,CURSOR"},
    };
    for (const auto& entry : actions) {
        // Without this the requests of the earlier entries would add up and the comparison with a
        // single call would fail.
        rig.agents.calls.clear();
        entry.act();
        EXPECT_EQ(rig.agents.calls, QStringList{entry.call}) << entry.name;
    }

    // While an operation runs the switches, the test and the uninstall controls wait; the
    // row actions do not.
    rig.agents.currentActivity = Activity{Activity::Kind::Uninstalling, {AgentProvider::Codex}};
    rig.agents.healths[AgentProvider::Codex] = Health::Uninstalling;
    rig.agents.healths[AgentProvider::Cursor] = Health::NeedsRepair;
    rig.agents.currentMessage = QStringLiteral("uninstalling");
    // The assignments above only change the fake's fields; publishing makes the open view take
    // them over. The rows are updated in place, so the references taken earlier remain in use.
    rig.agents.publish();
    EXPECT_FALSE(settings.agentMasterSwitch()->isEnabled());
    EXPECT_FALSE(settings.bridgeTestButton()->isEnabled());
    EXPECT_FALSE(settings.uninstallAllButton()->isEnabled());
    // Another provider's uninstall button waits as well, because one operation blocks the rest.
    // The row being uninstalled hides its button and shows its progress instead.
    EXPECT_FALSE(claude.uninstallButton->isEnabled());
    EXPECT_FALSE(codex.uninstallButton->isVisibleTo(&settings));
    EXPECT_TRUE(codex.activityRow->isVisibleTo(&settings));
    EXPECT_EQ(codex.activityText->text(), QStringLiteral("Removing local hook…"));
    // A repair stays available while another provider is being uninstalled.
    EXPECT_TRUE(cursor.actionButton->isEnabled());
    EXPECT_EQ(cursor.actionButton->text(), QStringLiteral("Repair"));
    EXPECT_EQ(cursor.detail->color(), SettingsTheme::destructive());
    EXPECT_EQ(settings.agentOutcome()->text(), QStringLiteral("Removing Vellomark-owned hooks…"));

    // The receiver test concerns no single provider, so its activity carries an empty list.
    rig.agents.currentActivity = Activity{Activity::Kind::TestingBridge, {}};
    rig.agents.publish();
    // The test shows its work in the button's place: an activity indicator and its words.
    EXPECT_TRUE(settings.bridgeTestButton()->isVisibleTo(&settings));
    EXPECT_TRUE(settings.bridgeTestButton()->showsActivity());
    EXPECT_EQ(settings.bridgeTestButton()->text(), QStringLiteral("Testing receiver…"));
    // The button stays visible to show the progress, but it must not accept another click while
    // the test runs.
    EXPECT_FALSE(ui::isButtonAvailable(settings.bridgeTestButton()));
    rig.agents.currentActivity = Activity{Activity::Kind::Detecting, {}};
    rig.agents.publish();
    EXPECT_TRUE(settings.agentDetectionRow()->isVisibleTo(&settings));
}

// Hooks can change while another pane is open, so returning to this one has to detect them again.
// The two refreshes come from opening the view and from coming back; switching to General adds
// none.
TEST_F(AgentPaneTest, ShowingThePaneAgainRefreshesDetection)
{
    SettingsView& settings = open();
    settings.setSelectedSection(SettingsPane::General);
    settings.setSelectedSection(SettingsPane::Agents);
    EXPECT_EQ(rig.agents.calls, (QStringList{"refresh", "refresh"}));
}

TEST_F(AgentPaneTest, FailuresAndProtectedFilesSayWhy)
{
    const QString codexFile = QStringLiteral("/h/.codex/hooks.json");
    rig.agents.installed = {{AgentProvider::ClaudeCode, true}};
    rig.agents.healths = {{AgentProvider::ClaudeCode, Health::ReadyForFirstRun},
                          {AgentProvider::Codex, Health::PendingAuthorization}};
    // Everything is set before the view is built and nothing is published afterwards, so the
    // outcome has to appear from the initial state alone.
    rig.agents.currentMessage = QStringLiteral("install_failed");
    rig.agents.currentProblem = AgentHookProblem{AgentHookProblem::Reason::DiskFull, codexFile, {}};
    // This problem belongs to one provider's row, while currentProblem above explains the last
    // operation. Both name the same file but give different reasons, so a mix-up between them
    // would show in the texts.
    rig.agents.installationProblems = {
        {AgentProvider::Codex, AgentHookProblem{AgentHookProblem::Reason::NotOwned, codexFile, {}}}};
    SettingsView& settings = open();
    EXPECT_EQ(settings.agentOutcome()->text(),
              QStringLiteral(
                  "Installation failed: The disk holding /h/.codex/hooks.json is full; the file was left "
                  "unchanged. Free some space, then try again."));
    const auto& claude = settings.agentRow(AgentProvider::ClaudeCode);
    const auto& codex = settings.agentRow(AgentProvider::Codex);
    EXPECT_EQ(claude.pill->title(), QStringLiteral("Ready · awaiting first turn"));
    // Waiting for the first turn is no failure: the text keeps the ordinary colour even though the
    // pill for this health has the warning style.
    EXPECT_EQ(claude.detail->color(), SettingsTheme::secondaryText());
    // The installation problem replaces the usual detail for a pending authorization, and its text
    // is drawn in the destructive colour.
    EXPECT_EQ(
        codex.detail->text(),
        QStringLiteral("/h/.codex/hooks.json belongs to another user, so Vellomark left it unchanged."));
    EXPECT_EQ(codex.detail->color(), SettingsTheme::destructive());
}

} // namespace
} // namespace vellomark
