/*
 * Renders the settings window once per pane and language and checks each picture for its size and
 * for cut or shortened texts. One rig serves the whole run, while each picture gets a new window,
 * so a message or recording state held by one window does not reach the next. Pictures are also
 * written out when that is requested.
 */
#include "Settings/SettingsPaneSidebar.h"
#include "Settings/SettingsTestRig.h"
#include "UI/LanguageSource.h"
#include "support/RenderOutput.h"
#include "support/TextChecks.h"

#include <QScrollArea>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

// Every pane in both languages, with the states worth a look.
TEST(SettingsRender, EveryPaneInBothLanguages)
{
    test::SettingsRig rig;
    TodoTask task;
    task.id = QUuid::createUuid();
    task.title = QStringLiteral("Draft");
    rig.taskStore.setTasks({task});
    // Installation and health are independent in the fake. Cursor has a health but no entry here,
    // so it needs repair while no hook counts as installed.
    rig.agents.installed = {{AgentProvider::ClaudeCode, true}, {AgentProvider::Codex, true}};
    rig.agents.healths = {{AgentProvider::ClaudeCode, AgentIntegrationOperations::Health::Connected},
                          {AgentProvider::Codex, AgentIntegrationOperations::Health::WaitingCodexTrust},
                          {AgentProvider::Cursor, AgentIntegrationOperations::Health::NeedsRepair}};
    rig.agents.currentMessage = QStringLiteral("codex_trust_required");
    // A null `prepare` draws the pane as it opens; the others first bring the window into a state
    // that needs an action.
    const struct {
        SettingsPane pane;
        const char* name;
        std::function<void(SettingsView&)> prepare;
    } cases[] = {
        {SettingsPane::General, "general", nullptr},
        {SettingsPane::Privacy, "privacy", nullptr},
        {SettingsPane::Flight, "flight", nullptr},
        {SettingsPane::Agents, "agents", nullptr},
        {SettingsPane::Shortcuts, "shortcuts-recording",
         [](SettingsView& view) { view.beginCaptureHotKeyEditing(); }},
        {SettingsPane::Export, "export", [](SettingsView& view) { view.exportCSV(); }},
    };
    for (AppLanguage language : {AppLanguage::English, AppLanguage::Chinese}) {
        // The store and the shared source are both set before the window is built, because the rig
        // does not connect them.
        rig.settingsStore.updateLanguage(language);
        ui::LanguageSource::shared().setLanguage(language);
        for (const auto& entry : cases) {
            SettingsView view(rig.services(), entry.pane);
            if (entry.prepare) {
                entry.prepare(view);
            }
            const QImage image = test::renderWidget(view);
            ASSERT_FALSE(image.isNull());
            // The window is never resized here, so this is also a check of its default size.
            EXPECT_EQ(image.size(), QSize(980, 660));
            EXPECT_EQ(test::cutTexts(&view), QStringList{}) << entry.name;
            EXPECT_EQ(test::shortTexts(&view), QStringList{}) << entry.name;
            // Both places are filled in one step, for example "settings-shortcuts-recording-zh".
            test::writeRenderIfRequested(image, QStringLiteral("settings-%1-%2")
                                                    .arg(QString::fromLatin1(entry.name),
                                                         language == AppLanguage::Chinese ? "zh" : "en"));
        }
    }
    ui::LanguageSource::shared().setLanguage(AppLanguage::English);
}

} // namespace
} // namespace vellomark
