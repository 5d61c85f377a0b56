#pragma once

#include "App/FakeAppDependencies.h"
#include "App/VellomarkApp.h"
#include "Core/AppTerminationState.h"
#include "UI/LanguageSource.h"
#include "support/TestEnvironment.h"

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
};

} // namespace vellomark::test
