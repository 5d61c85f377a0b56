#pragma once

#include "Core/LocalSettingsStore.h"
#include "Core/ShortcutKeyToken.h"
#include "Core/TaskStore.h"
#include "Platform/UserDefaults.h"
#include "Settings/AgentIntegrationOperations.h"
#include "Settings/SettingsServices.h"
#include "Settings/SettingsView.h"
#include "support/FakeClock.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QStringList>

#include <map>
#include <memory>

namespace vellomark::test {

// Agent integration state set by the test; every call is recorded.
class FakeAgentIntegration final : public AgentIntegrationOperations {
public:
    Activity currentActivity;
    std::optional<QString> currentMessage;
    std::map<AgentProvider, Health> healths;
    std::map<AgentProvider, bool> installed;
    std::optional<AgentHookProblem> currentProblem;
    std::map<AgentProvider, AgentHookProblem> installationProblems;
    QStringList calls;

    Activity activity() const override { return currentActivity; }
    std::optional<QString> message() const override { return currentMessage; }
    std::optional<AgentHookProblem> problem() const override { return currentProblem; }
    std::optional<AgentHookProblem> installationProblem(AgentProvider provider) const override
    {
        const auto found = installationProblems.find(provider);
        return found == installationProblems.end() ? std::nullopt : std::optional(found->second);
    }
    Health health(AgentProvider provider) const override
    {
        const auto found = healths.find(provider);
        return found == healths.end() ? Health::NotInstalled : found->second;
    }
    bool hasInstalledHook(AgentProvider provider) const override
    {
        const auto found = installed.find(provider);
        return found != installed.end() && found->second;
    }
    void refreshAgentIntegrationStatus() override { calls << QStringLiteral("refresh"); }
    void updateAgentMonitoringEnabled(bool enabled) override
    {
        calls << QStringLiteral("monitoring %1").arg(enabled);
    }
    void updateAgentProviderMonitoring(AgentProvider provider, bool enabled) override
    {
        calls << QStringLiteral("provider %1 %2").arg(toRaw(provider)).arg(enabled);
    }
    void confirmCodexHooksTrusted() override
    {
        calls << QStringLiteral("trust");
        currentMessage = QStringLiteral("codex_trusted_waiting_event");
    }
    QCoro::Task<bool> authorizeAgentMonitoring(QList<AgentProvider> providers) override
    {
        calls << QStringLiteral("authorize ") + names(providers);
        co_return true;
    }
    QCoro::Task<void> uninstallAgentMonitoring(QList<AgentProvider> providers) override
    {
        calls << QStringLiteral("uninstall ") + names(providers);
        co_return;
    }
    QCoro::Task<bool> testAgentBridge() override
    {
        calls << QStringLiteral("test");
        co_return true;
    }
    void publish() { emit changed(); }

private:
    static QString names(const QList<AgentProvider>& providers)
    {
        QStringList raw;
        for (AgentProvider provider : providers) {
            raw << toRaw(provider);
        }
        return raw.join(QLatin1Char(','));
    }
};

// The settings window over real stores in a temporary HOME, with the environment's
// operations recorded in `calls` (and applied to the settings store as the environment
// does). The hot key fake registers every key unless `refuseKeys` is set.
class SettingsRig {
public:
    ScopedHome home;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    LocalSettingsStore settingsStore{defaults};
    TaskStore taskStore{TodoTaskList{}};
    FakeClock clock;
    FakeAgentIntegration agents;
    MemoryLogSink log;
    QStringList calls;
    QString clipboard = QStringLiteral("previous clipboard");
    std::optional<CaptureHotKey> registeredKey = settingsStore.settings().captureHotKey;
    std::optional<QString> hotKeyError;
    bool refuseKeys = false;

    SettingsServices services()
    {
        SettingsServices services;
        services.settingsStore = &settingsStore;
        services.taskStore = &taskStore;
        services.clock = &clock;
        services.agentIntegration = &agents;
        services.willChange = [this] { calls << QStringLiteral("willChange"); };
        services.updateStatusIslandMode = [this](StatusIslandMode mode) {
            calls << QStringLiteral("island ") + toRaw(mode);
            settingsStore.updateStatusIslandMode(mode);
        };
        services.updateDefaultTodaySortMode = [this](DefaultTodaySortMode mode) {
            calls << QStringLiteral("sort ") + toRaw(mode);
            settingsStore.updateDefaultTodaySortMode(mode);
        };
        services.updateLanguage = [this](AppLanguage language) {
            calls << QStringLiteral("language ") + toRaw(language);
            settingsStore.updateLanguage(language);
        };
        services.updateFlightRemindersEnabled = [this](bool on) {
            calls << QStringLiteral("flights %1").arg(on);
            settingsStore.updateFlightRemindersEnabled(on);
        };
        services.updateFlightReminderLeadTime = [this](FlightReminderLeadTime value) {
            calls << QStringLiteral("lead ") + toRaw(value);
            settingsStore.updateFlightReminderLeadTime(value);
        };
        services.updateFlightReminderFrequency = [this](FlightReminderFrequency value) {
            calls << QStringLiteral("frequency ") + toRaw(value);
            settingsStore.updateFlightReminderFrequency(value);
        };
        services.suspendCaptureHotKeyForEditing = [this] {
            calls << QStringLiteral("suspend");
            registeredKey.reset();
            hotKeyError.reset();
        };
        services.restoreCaptureHotKeyAfterEditing = [this] {
            calls << QStringLiteral("restore");
            registeredKey = settingsStore.settings().captureHotKey;
        };
        services.updateCaptureHotKey = [this](const CaptureHotKey& hotKey) {
            calls << QStringLiteral("update ") + readableShortcutTitle(hotKey);
            if (refuseKeys) {
                hotKeyError = QStringLiteral("taken: ") + readableShortcutTitle(hotKey);
                return false;
            }
            registeredKey = hotKey.normalizedToPreset();
            hotKeyError.reset();
            settingsStore.updateCaptureHotKey(hotKey);
            return true;
        };
        services.hotKeyRegistrationError = [this] { return hotKeyError; };
        services.showOnboardingGuide = [this] { calls << QStringLiteral("guide"); };
        services.copyText = [this](const QString& text) { clipboard = text; };
        return services;
    }
};

} // namespace vellomark::test
