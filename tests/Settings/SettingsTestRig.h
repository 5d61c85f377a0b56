/*
 * Provides the surroundings in which tests run a real settings window: real stores and commands,
 * with fakes for agent integration, reminders and the hot key. The window receives a set of
 * pointers and functions from the rig and works on the rig's members through them. Setting changes
 * pass through the recording commands, which note the call and then do the real work, so tests can
 * compare both the order of calls and the stored result. The rig has to outlive any window built
 * from it, and its members are declared in the order they depend on each other.
 */
#pragma once

#include "Core/LocalSettingsStore.h"
#include "Core/ShortcutKeyToken.h"
#include "Core/TaskStore.h"
#include "Core/TelemetryClient.h"
#include "FlightReminders/Core/FlightReminderRequests.h"
#include "FlightReminders/Core/ReminderScheduler.h"
#include "Platform/UserDefaults.h"
#include "Settings/Core/AgentIntegrationOperations.h"
#include "Settings/Core/SettingsCommands.h"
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
    // A provider without an entry reports `NotInstalled`.
    std::map<AgentProvider, Health> healths;
    // A missing entry and a false one mean the same: no installed hook. Nothing keeps this in step
    // with `healths`, so a test sets both when both matter.
    std::map<AgentProvider, bool> installed;
    std::optional<AgentHookProblem> currentProblem;
    std::map<AgentProvider, AgentHookProblem> installationProblems;
    // Separate from the rig's own `calls`; agent operations appear only here.
    QStringList calls;

    Activity activity() const override { return currentActivity; }
    std::optional<QString> message() const override { return currentMessage; }
    std::optional<AgentHookProblem> problem() const override { return currentProblem; }
    std::optional<AgentHookProblem> installationProblem(AgentProvider provider) const override
    {
        // Looked up with `find`, because indexing a map would insert an entry and is not possible
        // in a const method.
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
    // Only recorded: no state changes and no signal follows.
    void refreshAgentIntegrationStatus() override { calls << QStringLiteral("refresh"); }
    void updateAgentMonitoringEnabled(bool enabled) override
    {
        // The flag is written as a number, so switching on reads "monitoring 1" and switching off
        // "monitoring 0".
        calls << QStringLiteral("monitoring %1").arg(enabled);
    }
    void updateAgentProviderMonitoring(AgentProvider provider, bool enabled) override
    {
        calls << QStringLiteral("provider %1 %2").arg(toRaw(provider)).arg(enabled);
    }
    void confirmCodexHooksTrusted() override
    {
        calls << QStringLiteral("trust");
        // The one operation here that changes what the fake reports. It does not announce it; that
        // takes a call to `publish`.
        currentMessage = QStringLiteral("codex_trusted_waiting_event");
    }
    QCoro::Task<bool> authorizeAgentMonitoring(QList<AgentProvider> providers) override
    {
        // Reports success without touching `installed` or `healths`, so a test that needs the new
        // state sets it itself. The list is taken by value, which keeps it alive inside the
        // coroutine.
        calls << QStringLiteral("authorize ") + names(providers);
        co_return true;
    }
    QCoro::Task<void> uninstallAgentMonitoring(QList<AgentProvider> providers) override
    {
        calls << QStringLiteral("uninstall ") + names(providers);
        // Makes the method a coroutine; without it there would be no task to return.
        co_return;
    }
    QCoro::Task<bool> testAgentBridge() override
    {
        calls << QStringLiteral("test");
        co_return true;
    }
    // Tests write the fields directly, which sends no signal, so they call this afterwards to let
    // listeners read the new state.
    void publish() { emit changed(); }

private:
    // Joins the raw names with commas in the order given, without sorting or removing duplicates.
    static QString names(const QList<AgentProvider>& providers)
    {
        QStringList raw;
        for (AgentProvider provider : providers) {
            raw << toRaw(provider);
        }
        return raw.join(QLatin1Char(','));
    }
};

// A presenter that shows nothing and remembers whether it is muted.
class MutedOnlyReminderScheduler final : public ReminderScheduler {
public:
    bool muted = false;

    QCoro::Task<ReminderScheduleOutcome> scheduleReminder(TodoTask, FlightReminderActions,
                                                          ReminderScheduleOptions) override
    {
        // Reports the reminder as shown at once and runs none of the actions passed in.
        co_return ReminderScheduleOutcome::shown();
    }
    void muteAllReminders(bool isMuted) override { muted = isMuted; }
};

// The real settings commands, each call also recorded in `calls` ("willChange" for the
// announcement that comes first).
class RecordingSettingsCommands final : public SettingsCommands {
public:
    // Keeps a reference to the list, which therefore has to outlive this object.
    RecordingSettingsCommands(LocalSettingsStore& store, FlightReminderRequests& flights, QStringList& calls)
        : SettingsCommands(store, flights, PrivacyLogger()), calls_(calls)
    {
        // Appended when the signal fires, so its place in the list shows when the announcement
        // came relative to the recorded call.
        connect(this, &SettingsCommands::willChange, this,
                [this] { calls_ << QStringLiteral("willChange"); });
    }

    // The pattern of all the overrides: record first, then hand over to the real command and
    // return its answer. Hiding the island thus gives "island hidden" followed by "willChange". A
    // call is listed whatever the real command answers.
    bool updateStatusIslandMode(StatusIslandMode mode) override
    {
        record(QStringLiteral("island ") + toRaw(mode));
        return SettingsCommands::updateStatusIslandMode(mode);
    }
    bool updateDefaultTodaySortMode(DefaultTodaySortMode mode) override
    {
        record(QStringLiteral("sort ") + toRaw(mode));
        return SettingsCommands::updateDefaultTodaySortMode(mode);
    }
    bool updateLanguage(AppLanguage language) override
    {
        record(QStringLiteral("language ") + toRaw(language));
        return SettingsCommands::updateLanguage(language);
    }
    // Flags appear as digits, so turning reminders off is listed as "flights 0".
    bool updateFlightRemindersEnabled(bool on) override
    {
        record(QStringLiteral("flights %1").arg(on));
        return SettingsCommands::updateFlightRemindersEnabled(on);
    }
    bool updateFlightReminderFrequency(FlightReminderFrequency value) override
    {
        record(QStringLiteral("frequency ") + toRaw(value));
        return SettingsCommands::updateFlightReminderFrequency(value);
    }
    bool updateFlightReminderLeadTime(FlightReminderLeadTime value) override
    {
        record(QStringLiteral("lead ") + toRaw(value));
        return SettingsCommands::updateFlightReminderLeadTime(value);
    }
    bool updateFlightReminderSoundEnabled(bool on) override
    {
        record(QStringLiteral("sound %1").arg(on));
        return SettingsCommands::updateFlightReminderSoundEnabled(on);
    }
    bool updateFlightReminderAtDeadlineEnabled(bool on) override
    {
        record(QStringLiteral("deadline %1").arg(on));
        return SettingsCommands::updateFlightReminderAtDeadlineEnabled(on);
    }
    bool updateConservativeFlightSilenceEnabled(bool on) override
    {
        record(QStringLiteral("silence %1").arg(on));
        return SettingsCommands::updateConservativeFlightSilenceEnabled(on);
    }

private:
    // The call is listed before the announcement it makes.
    void record(const QString& call) { calls_ << call; }

    QStringList& calls_;
};

// The settings window over real stores and the real settings commands in a temporary HOME,
// with the commands recorded in `calls`. The hot key fake registers every key unless
// `refuseKeys` is set.
class SettingsRig {
public:
    // Declared first so that the temporary HOME is in place before the defaults path below is
    // worked out, and goes away only after the members that use it.
    ScopedHome home;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    LocalSettingsStore settingsStore{defaults};
    TaskStore taskStore{TodoTaskList{}};
    FakeClock clock;
    FakeAgentIntegration agents;
    MemoryLogSink log;
    // Shared by the commands and the service functions, so their entries form one list in the
    // order they happened.
    QStringList calls;
    MutedOnlyReminderScheduler presenter;
    LocalTelemetryClient telemetry;
    // Built from members declared above it; moving it before them would hand it objects that do
    // not exist yet.
    FlightReminderRequests flights{taskStore,       settingsStore, presenter,          telemetry,
                                   PrivacyLogger(), clock,         [](const QUuid&) {}};
    RecordingSettingsCommands commands{settingsStore, flights, calls};
    // Starts with text, so that a test can tell a replaced clipboard from an untouched one.
    QString clipboard = QStringLiteral("previous clipboard");
    // Starts as the stored key, as if it had been registered at launch.
    std::optional<CaptureHotKey> registeredKey = settingsStore.settings().captureHotKey;
    std::optional<QString> hotKeyError;
    bool refuseKeys = false;

    // Gives out pointers to members and functions that capture this rig. Repeated calls therefore
    // describe the same state, and windows opened one after another share it.
    SettingsServices services()
    {
        SettingsServices services;
        services.settingsStore = &settingsStore;
        services.taskStore = &taskStore;
        services.clock = &clock;
        services.agentIntegration = &agents;
        services.commands = &commands;
        services.suspendCaptureHotKeyForEditing = [this] {
            calls << QStringLiteral("suspend");
            // While a key is being edited none is registered, and the error of an earlier attempt
            // is dropped.
            registeredKey.reset();
            hotKeyError.reset();
        };
        services.restoreCaptureHotKeyAfterEditing = [this] {
            calls << QStringLiteral("restore");
            // Read from the store again, not from a saved copy: after an accepted update this is
            // the new key, after a refused one still the old.
            registeredKey = settingsStore.settings().captureHotKey;
        };
        services.updateCaptureHotKey = [this](const CaptureHotKey& hotKey) {
            calls << QStringLiteral("update ") + readableShortcutTitle(hotKey);
            if (refuseKeys) {
                // A refusal leaves the registered key and the store as they were; only the error
                // text and the false result tell of it.
                hotKeyError = QStringLiteral("taken: ") + readableShortcutTitle(hotKey);
                return false;
            }
            // The registered key is the preset form, while the store is handed the key as it was
            // given.
            registeredKey = hotKey.normalizedToPreset();
            hotKeyError.reset();
            settingsStore.updateCaptureHotKey(hotKey);
            return true;
        };
        // Reads the error at the time of the call, so a window sees the result of the latest
        // attempt.
        services.hotKeyRegistrationError = [this] { return hotKeyError; };
        services.showOnboardingGuide = [this] { calls << QStringLiteral("guide"); };
        services.copyText = [this](const QString& text) { clipboard = text; };
        return services;
    }
};

} // namespace vellomark::test
