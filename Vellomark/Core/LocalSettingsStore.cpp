#include "Core/LocalSettingsStore.h"

#include "Core/TextMetrics.h"

#include <limits>

namespace vellomark {

namespace {

struct BoolSetting {
    bool AppSettings::*field;
    const QString& key;
};

// The four flags that start over once, when the marker is missing.
const std::array<BoolSetting, 4> kTrustFlags{{
    {&AppSettings::codexHooksTrustConfirmed, SettingsKey::kCodexHooksTrustConfirmed},
    {&AppSettings::claudeCodeConnectionVerified, SettingsKey::kClaudeCodeConnectionVerified},
    {&AppSettings::codexConnectionVerified, SettingsKey::kCodexConnectionVerified},
    {&AppSettings::cursorConnectionVerified, SettingsKey::kCursorConnectionVerified},
}};

const std::array<BoolSetting, 11> kPlainFlags{{
    {&AppSettings::onboardingCompleted, SettingsKey::kOnboardingCompleted},
    {&AppSettings::captureEnabled, SettingsKey::kCaptureEnabled},
    {&AppSettings::flightRemindersEnabled, SettingsKey::kFlightRemindersEnabled},
    {&AppSettings::flightReminderSoundEnabled, SettingsKey::kFlightReminderSoundEnabled},
    {&AppSettings::flightReminderAtDeadlineEnabled, SettingsKey::kFlightReminderAtDeadline},
    {&AppSettings::conservativeFlightSilenceEnabled, SettingsKey::kConservativeSilence},
    {&AppSettings::agentMonitoringEnabled, SettingsKey::kAgentMonitoringEnabled},
    {&AppSettings::claudeCodeMonitoringEnabled, SettingsKey::kClaudeCodeMonitoringEnabled},
    {&AppSettings::codexMonitoringEnabled, SettingsKey::kCodexMonitoringEnabled},
    {&AppSettings::cursorMonitoringEnabled, SettingsKey::kCursorMonitoringEnabled},
    {&AppSettings::agentOnboardingSkipped, SettingsKey::kAgentOnboardingSkipped},
}};

void readBool(const UserDefaults& defaults, AppSettings& settings, const BoolSetting& setting)
{
    if (auto stored = defaults.boolValue(setting.key)) {
        settings.*setting.field = *stored;
    }
}

// A stored enumeration by its exact case name; anything else keeps the default.
template <typename Enum, typename FromRaw>
void readEnum(const UserDefaults& defaults, const QString& key, Enum& field, FromRaw fromRaw)
{
    if (auto text = defaults.stringValue(key)) {
        if (auto value = fromRaw(*text)) {
            field = *value;
        }
    }
}

std::optional<quint32> storedUInt32(const UserDefaults& defaults, const QString& key)
{
    const auto number = defaults.integerValue(key);
    if (!number || *number < 0 || *number > std::numeric_limits<quint32>::max()) {
        return std::nullopt;
    }
    return static_cast<quint32>(*number);
}

bool AppSettings::*connectionFlag(AgentProvider provider)
{
    switch (provider) {
    case AgentProvider::ClaudeCode:
        return &AppSettings::claudeCodeConnectionVerified;
    case AgentProvider::Codex:
        return &AppSettings::codexConnectionVerified;
    case AgentProvider::Cursor:
        return &AppSettings::cursorConnectionVerified;
    }
    return &AppSettings::claudeCodeConnectionVerified;
}

const QString& connectionKey(AgentProvider provider)
{
    switch (provider) {
    case AgentProvider::ClaudeCode:
        return SettingsKey::kClaudeCodeConnectionVerified;
    case AgentProvider::Codex:
        return SettingsKey::kCodexConnectionVerified;
    case AgentProvider::Cursor:
        return SettingsKey::kCursorConnectionVerified;
    }
    return SettingsKey::kClaudeCodeConnectionVerified;
}

} // namespace

LocalSettingsStore::LocalSettingsStore(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults))
{
    const UserDefaults& stored = *defaults_;
    const qint64 marker = stored.integerValue(SettingsKey::kConnectionStateSchemaVersion).value_or(0);

    AppSettings settings;
    // Exactly "zh-Hans" is Chinese; every other text is English.
    readEnum(stored, SettingsKey::kLanguage, settings.language, appLanguageFromRaw);
    for (const BoolSetting& setting : kPlainFlags) {
        readBool(stored, settings, setting);
    }
    readEnum(stored, SettingsKey::kFlightReminderFrequency, settings.flightReminderFrequency,
             flightReminderFrequencyFromRaw);
    readEnum(stored, SettingsKey::kFlightReminderLeadTime, settings.flightReminderLeadTime,
             flightReminderLeadTimeFromRaw);
    readEnum(stored, SettingsKey::kStatusIslandMode, settings.statusIslandMode, statusIslandModeFromRaw);
    readEnum(stored, SettingsKey::kDefaultTodaySortMode, settings.defaultTodaySortMode,
             defaultTodaySortModeFromRaw);
    settings.captureHotKey = storedCaptureHotKey(stored);
    if (marker > 0) {
        for (const BoolSetting& setting : kTrustFlags) {
            readBool(stored, settings, setting);
        }
    }
    settings_ = settings;

    if (marker < 1) {
        for (const BoolSetting& setting : kTrustFlags) {
            defaults_->setBool(setting.key, false);
        }
    }
    defaults_->setInteger(SettingsKey::kConnectionStateSchemaVersion, 1);
}

template <typename Change> void LocalSettingsStore::publish(Change change)
{
    AppSettings next = settings_;
    change(next);
    settings_ = next;
    emit settingsChanged(settings_);
}

void LocalSettingsStore::updateBool(bool AppSettings::*field, const QString& key, bool value)
{
    publish([&](AppSettings& next) { next.*field = value; });
    defaults_->setBool(key, value);
}

void LocalSettingsStore::updateLanguage(AppLanguage language)
{
    publish([&](AppSettings& next) { next.language = language; });
    defaults_->setString(SettingsKey::kLanguage, toRaw(language));
}

void LocalSettingsStore::updateOnboardingCompleted(bool completed)
{
    updateBool(&AppSettings::onboardingCompleted, SettingsKey::kOnboardingCompleted, completed);
}

void LocalSettingsStore::updateCaptureHotKey(const CaptureHotKey& hotKey)
{
    const CaptureHotKey normalized = hotKey.normalizedToPreset();
    publish([&](AppSettings& next) { next.captureHotKey = normalized; });
    persistCaptureHotKey(normalized);
}

void LocalSettingsStore::updateFlightRemindersEnabled(bool enabled)
{
    updateBool(&AppSettings::flightRemindersEnabled, SettingsKey::kFlightRemindersEnabled, enabled);
}

void LocalSettingsStore::updateFlightReminderSoundEnabled(bool enabled)
{
    updateBool(&AppSettings::flightReminderSoundEnabled, SettingsKey::kFlightReminderSoundEnabled, enabled);
}

void LocalSettingsStore::updateFlightReminderFrequency(FlightReminderFrequency frequency)
{
    publish([&](AppSettings& next) { next.flightReminderFrequency = frequency; });
    defaults_->setString(SettingsKey::kFlightReminderFrequency, toRaw(frequency));
}

void LocalSettingsStore::updateFlightReminderLeadTime(FlightReminderLeadTime leadTime)
{
    publish([&](AppSettings& next) { next.flightReminderLeadTime = leadTime; });
    defaults_->setString(SettingsKey::kFlightReminderLeadTime, toRaw(leadTime));
}

void LocalSettingsStore::updateFlightReminderAtDeadlineEnabled(bool enabled)
{
    updateBool(&AppSettings::flightReminderAtDeadlineEnabled, SettingsKey::kFlightReminderAtDeadline,
               enabled);
}

void LocalSettingsStore::updateConservativeFlightSilenceEnabled(bool enabled)
{
    updateBool(&AppSettings::conservativeFlightSilenceEnabled, SettingsKey::kConservativeSilence, enabled);
}

void LocalSettingsStore::updateStatusIslandMode(StatusIslandMode mode)
{
    publish([&](AppSettings& next) { next.statusIslandMode = mode; });
    defaults_->setString(SettingsKey::kStatusIslandMode, toRaw(mode));
}

void LocalSettingsStore::updateDefaultTodaySortMode(DefaultTodaySortMode mode)
{
    publish([&](AppSettings& next) { next.defaultTodaySortMode = mode; });
    defaults_->setString(SettingsKey::kDefaultTodaySortMode, toRaw(mode));
}

void LocalSettingsStore::updateAgentMonitoringEnabled(bool enabled)
{
    updateBool(&AppSettings::agentMonitoringEnabled, SettingsKey::kAgentMonitoringEnabled, enabled);
}

void LocalSettingsStore::updateClaudeCodeMonitoringEnabled(bool enabled)
{
    updateBool(&AppSettings::claudeCodeMonitoringEnabled, SettingsKey::kClaudeCodeMonitoringEnabled, enabled);
}

void LocalSettingsStore::updateCodexMonitoringEnabled(bool enabled)
{
    updateBool(&AppSettings::codexMonitoringEnabled, SettingsKey::kCodexMonitoringEnabled, enabled);
}

void LocalSettingsStore::updateCursorMonitoringEnabled(bool enabled)
{
    updateBool(&AppSettings::cursorMonitoringEnabled, SettingsKey::kCursorMonitoringEnabled, enabled);
}

void LocalSettingsStore::updateAgentOnboardingSkipped(bool skipped)
{
    updateBool(&AppSettings::agentOnboardingSkipped, SettingsKey::kAgentOnboardingSkipped, skipped);
}

void LocalSettingsStore::updateCodexHooksTrustConfirmed(bool confirmed)
{
    updateBool(&AppSettings::codexHooksTrustConfirmed, SettingsKey::kCodexHooksTrustConfirmed, confirmed);
}

void LocalSettingsStore::updateAgentConnectionVerified(AgentProvider provider, bool verified)
{
    updateBool(connectionFlag(provider), connectionKey(provider), verified);
}

bool LocalSettingsStore::isAgentConnectionVerified(AgentProvider provider) const
{
    return settings_.*connectionFlag(provider);
}

CaptureHotKey LocalSettingsStore::storedCaptureHotKey(const UserDefaults& defaults)
{
    // A custom chord needs both numbers; one that is missing, of another type or outside
    // 32 bits falls back to the stored preset.
    if (defaults.stringValue(SettingsKey::kHotKeyKind) == QLatin1String("custom")) {
        const auto keyCode = storedUInt32(defaults, SettingsKey::kHotKeyKeyCode);
        const auto modifiers = storedUInt32(defaults, SettingsKey::kHotKeyModifiers);
        if (keyCode && modifiers) {
            const QString label =
                defaults.stringValue(SettingsKey::kHotKeyLabel).value_or(QStringLiteral("key"));
            return CaptureHotKey{*keyCode, *modifiers, trimmedText(label), std::nullopt}.normalizedToPreset();
        }
    }
    CaptureHotKeyPreset preset = CaptureHotKey::kDefaultPreset;
    readEnum(defaults, SettingsKey::kHotKeyPreset, preset, captureHotKeyPresetFromRaw);
    return CaptureHotKey::fromPreset(preset);
}

void LocalSettingsStore::persistCaptureHotKey(const CaptureHotKey& hotKey)
{
    if (!hotKey.preset) {
        defaults_->setString(SettingsKey::kHotKeyKind, QStringLiteral("custom"));
        defaults_->setInteger(SettingsKey::kHotKeyKeyCode, hotKey.keyCode);
        defaults_->setInteger(SettingsKey::kHotKeyModifiers, hotKey.carbonModifiers);
        defaults_->setString(SettingsKey::kHotKeyLabel, hotKey.keyLabel);
        return;
    }
    defaults_->setString(SettingsKey::kHotKeyKind, QStringLiteral("preset"));
    defaults_->setString(SettingsKey::kHotKeyPreset, toRaw(*hotKey.preset));
    defaults_->remove(SettingsKey::kHotKeyKeyCode);
    defaults_->remove(SettingsKey::kHotKeyModifiers);
    defaults_->remove(SettingsKey::kHotKeyLabel);
}

} // namespace vellomark
