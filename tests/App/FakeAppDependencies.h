#pragma once

#include "App/AppEnvironment.h"
#include "Capture/ScreenCaptureService.h"
#include "Core/VellomarkError.h"
#include "support/FakeClock.h"
#include "support/FakeGlobalHotKeyBackend.h"
#include "support/MemoryKeychain.h"

#include <memory>

namespace vellomark::test {

// A selection that always fails, cancelled by the user unless `error` says otherwise, so a
// capture request runs to its end at once.
class CancelledSelection final : public ScreenCaptureService {
public:
    int calls = 0;
    VellomarkError error = VellomarkError::permissionRequired(QStringLiteral("Capture was cancelled."),
                                                              VellomarkError::Cause::Cancelled);
    QCoro::Task<CapturedRegion> startSelectionCapture(AppCopy, CaptureOrigin) override
    {
        ++calls;
        throw error;
        co_return {};
    }
};

// What the environment is built from in tests: user defaults in the temporary HOME, a
// fixed process environment, a fake clock and an in-memory hot-key system. Create it
// inside a test that has its own HOME.
struct FakeAppDependencies {
    std::shared_ptr<FakeHotKeySystem> hotKeys = std::make_shared<FakeHotKeySystem>();
    FixedProcessEnvironment processEnvironment;
    FakeClock clock;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    // Holds the backend credential (none until a test stores one).
    std::shared_ptr<MemoryKeychain> sessionKeychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<CancelledSelection> selection = std::make_shared<CancelledSelection>();

    AppEnvironment::Dependencies make()
    {
        AppEnvironment::Dependencies dependencies;
        dependencies.defaults = defaults;
        dependencies.processEnvironment = &processEnvironment;
        dependencies.clock = &clock;
        dependencies.sessionKeychain = sessionKeychain;
        dependencies.captureService = selection;
        dependencies.makeHotKeyBackend = [system = hotKeys] {
            return std::make_unique<FakeGlobalHotKeyBackend>(system);
        };
        dependencies.detectAgentProviders = detectAgents;
        return dependencies;
    }

    // What agent detection finds; the machine's own programs are never run. By default every
    // agent is looked for and none is found.
    std::function<QList<AgentProviderDetector::Detection>()> detectAgents = [] {
        QList<AgentProviderDetector::Detection> detections;
        for (const AgentHookInstaller::Provider provider : AgentHookInstaller::kAllProviders) {
            AgentProviderDetector::Detection detection;
            detection.provider = provider;
            detections.append(detection);
        }
        return detections;
    };
};

} // namespace vellomark::test
