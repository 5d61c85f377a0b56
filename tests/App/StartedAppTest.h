#pragma once

#include "App/FakeAppDependencies.h"
#include "App/VellomarkApp.h"
#include "App/VellomarkMainWindow.h"
#include "Core/AppTerminationState.h"
#include "Core/KeychainAuthSessionProvider.h"
#include "Core/VellomarkAPIConfig.h"
#include "MainWindow/RootView.h"
#include "Settings/SettingsView.h"
#include "UI/LanguageSource.h"
#include "support/FakeFriendReminderBackend.h"
#include "support/TestEnvironment.h"

#include <QApplication>

#include <memory>

namespace vellomark::test {

// The application as the user has it after onboarding, started on fake dependencies in the
// test's own HOME. A fixture that needs more set-up changes `fakes` before calling SetUp().
class StartedAppTest : public IsolatedHomeTest {
protected:
    void SetUp() override
    {
        AppTerminationState::resetForTesting();
        app = std::make_unique<VellomarkApp>(fakes.make());
        app->environment().settingsStore().updateOnboardingCompleted(true);
        app->start();
    }
    void TearDown() override
    {
        app.reset();
        ui::LanguageSource::shared().setLanguage(AppLanguage::English);
        AppTerminationState::resetForTesting();
    }

    FakeAppDependencies fakes;
    std::unique_ptr<VellomarkApp> app;

    // Before SetUp(): the application will reach `backend` with Alice signed in.
    void signInAlice(const FakeFriendReminderBackend& backend)
    {
        fakes.processEnvironment.set(VellomarkAPIConfig::kBaseURLEnvironmentVariable,
                                     backend.baseURL().toString());
        fakes.sessionKeychain->save(FakeFriendReminderBackend::kAliceAuthorization,
                                    KeychainAuthSessionProvider::kAccount);
    }
    // After SetUp(): the main window shown and active. The status island opens its window after
    // the main window's first frame; once it is up, it cannot take the activation from the main
    // window in the middle of a test.
    bool bringUpMainWindow()
    {
        if (!waitUntil([this] { return app->statusIslandController().services().has_value(); })) {
            return false;
        }
        app->mainWindow().show();
        QApplication::setActiveWindow(&app->mainWindow());
        return waitUntil([this] { return QApplication::activeWindow() == &app->mainWindow(); });
    }
    // The main window's settings page, shown.
    SettingsView* showSettingsPage()
    {
        RootView& root = app->mainWindow().rootView();
        root.select(RootView::Section::settings);
        QCoreApplication::processEvents();
        if (auto* settings = qobject_cast<SettingsView*>(root.currentPage())) {
            return settings;
        }
        return root.currentPage() != nullptr ? root.currentPage()->findChild<SettingsView*>() : nullptr;
    }
};

} // namespace vellomark::test
