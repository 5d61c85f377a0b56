// The agents pane of the running application: each agent's row as detection and the hook
// installer find it on this machine, in both languages.
#include "App/StartedAppTest.h"
#include "Core/AgentRun.h"
#include "Settings/Core/SettingsPane.h"
#include "Settings/SettingsStatusPill.h"
#include "Settings/SettingsSwitch.h"
#include "Settings/SettingsTheme.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalButtonStyles.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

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

} // namespace
} // namespace vellomark
