#include "App/CaptureHotKeyController.h"
#include "App/FakeGlobalHotKeyBackend.h"
#include "MainWindow/RootView.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vellomark {
namespace {

// The root view works on the settings store and the hot-key controller it is given.
class RootViewTest : public test::IsolatedHomeTest {
protected:
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    LocalSettingsStore settings{defaults};
    std::shared_ptr<test::FakeHotKeySystem> hotKeys = std::make_shared<test::FakeHotKeySystem>();
    CaptureHotKeyController hotKey{
        std::make_unique<test::FakeGlobalHotKeyBackend>(hotKeys), settings, PrivacyLogger(), {}};
};

TEST_F(RootViewTest, EachShowRegistersTheSavedHotKeyUntilItWorks)
{
    hotKeys->takenChords.insert({49, 2048});
    RootView root(settings, hotKey);
    root.show();
    EXPECT_FALSE(hotKey.didRegisterHotKey());
    EXPECT_TRUE(hotKey.registrationError());

    root.hide();
    hotKeys->takenChords.clear();
    root.show();
    EXPECT_TRUE(hotKey.didRegisterHotKey());
    EXPECT_TRUE(hotKeys->isRegistered(49, 2048));
    EXPECT_FALSE(hotKey.registrationError());
}

} // namespace
} // namespace vellomark
