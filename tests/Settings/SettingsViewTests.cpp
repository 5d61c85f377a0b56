#include "Settings/SettingsView.h"
#include "UI/LanguageSource.h"

#include <gtest/gtest.h>

namespace vellomark {
namespace {

TEST(SettingsViewTest, TitleFollowsTheInterfaceLanguageWhileTheWindowIsOpen)
{
    ui::LanguageSource& language = ui::LanguageSource::shared();
    language.setLanguage(AppLanguage::Chinese);
    SettingsView settings(SettingsPane::Shortcuts);
    EXPECT_EQ(settings.windowTitle(), QStringLiteral("设置"));
    EXPECT_EQ(settings.section(), SettingsPane::Shortcuts);
    language.setLanguage(AppLanguage::English);
    EXPECT_EQ(settings.windowTitle(), QStringLiteral("Settings"));
}

} // namespace
} // namespace vellomark
