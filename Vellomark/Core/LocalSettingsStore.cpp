/*
 * Loads the settings from user defaults into one value in memory and sends each change through
 * commit(), which publishes the new value, writes it, signals a failed write and then looks for a
 * changed file problem. updateBool() and updateEnum() serve the settings that have a single key,
 * while the capture chord has its own reading and writing because it spans several keys. Memory
 * changes before the file does, so directly connected slots of settingsChanged run before the
 * outcome of the write is known.
 */
#include "Core/LocalSettingsStore.h"

#include "Core/AppCopy.h"
#include "Core/TextMetrics.h"

#include <QJsonObject>

#include <limits>

namespace vellomark {

namespace {

// Ties a flag to its key so that a table can drive the reading. The key is held by reference, so a
// row must name a lasting constant and not a temporary string.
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

// These flags are read whatever the marker says. A new flag that is to survive a restart needs a
// row here and a larger array size; a setter alone would store a value that is not loaded again.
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

// Without a readable stored value the field stays as it was, which for a new AppSettings is its
// default.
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

// Rejects numbers outside 0 to 4294967295 before the cast, which would wrap them: 4294967296 would
// turn into 0, and -1 into 4294967295.
std::optional<quint32> storedUInt32(const UserDefaults& defaults, const QString& key)
{
    const auto number = defaults.integerValue(key);
    if (!number || *number < 0 || *number > std::numeric_limits<quint32>::max()) {
        return std::nullopt;
    }
    return static_cast<quint32>(*number);
}

// updateAgentConnectionVerified() pairs this member with the key from connectionKey(), so both
// switches must map a provider to the same setting. Otherwise one provider's flag would change in
// memory and another's in the file.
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
    // Only a value outside the three cases gets here; connectionKey() falls back to the same
    // provider, so flag and key still match.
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
    // The defaults must not be null: they are used from here on without a check.
    const UserDefaults& stored = *defaults_;
    // A missing or unreadable marker counts as 0, which leads to the reset below.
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
    // Without a marker the stored trust flags are not even read, so an old confirmation cannot
    // show up in memory before it is overwritten below.
    if (marker > 0) {
        for (const BoolSetting& setting : kTrustFlags) {
            readBool(stored, settings, setting);
        }
    }
    settings_ = settings;

    // One write of the file for the whole change.
    QJsonObject migrated{{SettingsKey::kConnectionStateSchemaVersion, 1}};
    // With marker 0 the object holds five entries, the marker and four flags set to false. With
    // marker 1 it holds the marker alone, and the stored flags stay as they are.
    if (marker < 1) {
        for (const BoolSetting& setting : kTrustFlags) {
            migrated.insert(setting.key, false);
        }
    }
    // This call is made at each creation, and problem() is read after it, so the starting state
    // takes this write into account. No signal is emitted for it; a creator has to ask
    // fileProblem().
    defaults_->setValues(migrated);
    fileProblem_ = defaults_->problem();
}

// The held value is replaced before the signal goes out, so a slot that calls settings() already
// sees the change.
template <typename Change> void LocalSettingsStore::publish(Change change)
{
    AppSettings next = settings_;
    change(next);
    settings_ = next;
    emit settingsChanged(settings_);
}

// Both callables run exactly once, before this returns, so callers may capture their arguments by
// reference. `write` must return false when anything was not saved, because writeFailed() depends
// on it alone.
template <typename Change, typename Write> bool LocalSettingsStore::commit(Change change, Write write)
{
    publish(change);
    const bool saved = write();
    if (!saved) {
        // The change stands for this run; the file keeps what it had.
        emit writeFailed();
    }
    // Checked after a successful write too, since that is when an earlier problem can turn out to
    // be gone.
    noteFileProblem();
    return saved;
}

// Signals only a difference from the last known state: three failed writes in a row with the same
// new problem give three writeFailed() signals but one fileProblemChanged().
void LocalSettingsStore::noteFileProblem()
{
    const SettingsFileProblem problem = defaults_->problem();
    if (problem != fileProblem_) {
        // Stored before the signal, so a slot that calls fileProblem() gets the new state.
        fileProblem_ = problem;
        emit fileProblemChanged(problem);
    }
}

bool LocalSettingsStore::updateBool(bool AppSettings::*field, const QString& key, bool value)
{
    return commit([&](AppSettings& next) { next.*field = value; },
                  [&] { return defaults_->setBool(key, value); });
}

// The text from toRaw() has to be one that the matching FromRaw function in the constructor
// accepts; otherwise the setting would return to its default at the next start.
template <typename Enum>
bool LocalSettingsStore::updateEnum(Enum AppSettings::*field, const QString& key, Enum value)
{
    return commit([&](AppSettings& next) { next.*field = value; },
                  [&] { return defaults_->setString(key, toRaw(value)); });
}

bool LocalSettingsStore::updateLanguage(AppLanguage language)
{
    return updateEnum(&AppSettings::language, SettingsKey::kLanguage, language);
}

bool LocalSettingsStore::updateOnboardingCompleted(bool completed)
{
    return updateBool(&AppSettings::onboardingCompleted, SettingsKey::kOnboardingCompleted, completed);
}

// The chord is normalized once, ahead of both steps, so memory and file get the same form. Whether
// the result has a preset then decides which keys persistCaptureHotKey() writes.
bool LocalSettingsStore::updateCaptureHotKey(const CaptureHotKey& hotKey)
{
    const CaptureHotKey normalized = hotKey.normalizedToPreset();
    return commit([&](AppSettings& next) { next.captureHotKey = normalized; },
                  [&] { return persistCaptureHotKey(normalized); });
}

bool LocalSettingsStore::updateFlightRemindersEnabled(bool enabled)
{
    return updateBool(&AppSettings::flightRemindersEnabled, SettingsKey::kFlightRemindersEnabled, enabled);
}

bool LocalSettingsStore::updateFlightReminderSoundEnabled(bool enabled)
{
    return updateBool(&AppSettings::flightReminderSoundEnabled, SettingsKey::kFlightReminderSoundEnabled,
                      enabled);
}

bool LocalSettingsStore::updateFlightReminderFrequency(FlightReminderFrequency frequency)
{
    return updateEnum(&AppSettings::flightReminderFrequency, SettingsKey::kFlightReminderFrequency,
                      frequency);
}

bool LocalSettingsStore::updateFlightReminderLeadTime(FlightReminderLeadTime leadTime)
{
    return updateEnum(&AppSettings::flightReminderLeadTime, SettingsKey::kFlightReminderLeadTime, leadTime);
}

bool LocalSettingsStore::updateFlightReminderAtDeadlineEnabled(bool enabled)
{
    return updateBool(&AppSettings::flightReminderAtDeadlineEnabled, SettingsKey::kFlightReminderAtDeadline,
                      enabled);
}

bool LocalSettingsStore::updateConservativeFlightSilenceEnabled(bool enabled)
{
    return updateBool(&AppSettings::conservativeFlightSilenceEnabled, SettingsKey::kConservativeSilence,
                      enabled);
}

bool LocalSettingsStore::updateStatusIslandMode(StatusIslandMode mode)
{
    return updateEnum(&AppSettings::statusIslandMode, SettingsKey::kStatusIslandMode, mode);
}

bool LocalSettingsStore::updateDefaultTodaySortMode(DefaultTodaySortMode mode)
{
    return updateEnum(&AppSettings::defaultTodaySortMode, SettingsKey::kDefaultTodaySortMode, mode);
}

bool LocalSettingsStore::updateAgentMonitoringEnabled(bool enabled)
{
    return updateBool(&AppSettings::agentMonitoringEnabled, SettingsKey::kAgentMonitoringEnabled, enabled);
}

bool LocalSettingsStore::updateClaudeCodeMonitoringEnabled(bool enabled)
{
    return updateBool(&AppSettings::claudeCodeMonitoringEnabled, SettingsKey::kClaudeCodeMonitoringEnabled,
                      enabled);
}

bool LocalSettingsStore::updateCodexMonitoringEnabled(bool enabled)
{
    return updateBool(&AppSettings::codexMonitoringEnabled, SettingsKey::kCodexMonitoringEnabled, enabled);
}

bool LocalSettingsStore::updateCursorMonitoringEnabled(bool enabled)
{
    return updateBool(&AppSettings::cursorMonitoringEnabled, SettingsKey::kCursorMonitoringEnabled, enabled);
}

bool LocalSettingsStore::updateAgentOnboardingSkipped(bool skipped)
{
    return updateBool(&AppSettings::agentOnboardingSkipped, SettingsKey::kAgentOnboardingSkipped, skipped);
}

// This is one of the flags the constructor resets. It is read back at the next start only if the
// marker was stored as well.
bool LocalSettingsStore::updateCodexHooksTrustConfirmed(bool confirmed)
{
    return updateBool(&AppSettings::codexHooksTrustConfirmed, SettingsKey::kCodexHooksTrustConfirmed,
                      confirmed);
}

bool LocalSettingsStore::updateAgentConnectionVerified(AgentProvider provider, bool verified)
{
    return updateBool(connectionFlag(provider), connectionKey(provider), verified);
}

QString LocalSettingsStore::notSavedMessage(AppLanguage language)
{
    return AppCopy{language}.pick("This change applies until Vellomark quits: settings are not being saved.",
                                  "此更改在 Vellomark 退出前有效：设置目前无法保存。");
}

// Answers from memory, so a verification whose write failed still counts during this run.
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
        // This tests presence and not the numbers themselves, so a key code of 0 or modifiers of 0
        // are accepted.
        if (keyCode && modifiers) {
            // A missing label does not discard the chord; it is shown as "key" instead.
            const QString label =
                defaults.stringValue(SettingsKey::kHotKeyLabel).value_or(QStringLiteral("key"));
            // Normalized as in updateCaptureHotKey(), so a chord read at the start has the same
            // form as one that was just set.
            return CaptureHotKey{*keyCode, *modifiers, trimmedText(label), std::nullopt}.normalizedToPreset();
        }
    }
    // readEnum() leaves this value alone when the key is missing or its text is unknown, so the
    // function has a chord to return in each case.
    CaptureHotKeyPreset preset = CaptureHotKey::kDefaultPreset;
    readEnum(defaults, SettingsKey::kHotKeyPreset, preset, captureHotKeyPresetFromRaw);
    return CaptureHotKey::fromPreset(preset);
}

// Stores the chord in the form storedCaptureHotKey() reads: the kind, plus the keys that belong to
// that kind.
bool LocalSettingsStore::persistCaptureHotKey(const CaptureHotKey& hotKey)
{
    // Every key is set even after a write failed: memory holds the whole chord, and the next
    // write that works (the quit's last one at the latest) stores all of it.
    QJsonObject values;
    // The preset key is not touched here. Its earlier text remains as the fallback for custom
    // numbers that cannot be read later.
    if (!hotKey.preset) {
        values = {{SettingsKey::kHotKeyKind, QStringLiteral("custom")},
                  {SettingsKey::kHotKeyKeyCode, qint64{hotKey.keyCode}},
                  {SettingsKey::kHotKeyModifiers, qint64{hotKey.carbonModifiers}},
                  {SettingsKey::kHotKeyLabel, hotKey.keyLabel}};
        return defaults_->setValues(values);
    }
    bool saved = defaults_->setString(SettingsKey::kHotKeyKind, QStringLiteral("preset"));
    // The call stands to the left of && so that it runs even when `saved` is already false. With
    // the operands swapped, one failure would skip the remaining keys.
    saved = defaults_->setString(SettingsKey::kHotKeyPreset, toRaw(*hotKey.preset)) && saved;
    // Clears the custom chord's three keys, so that no numbers from an earlier chord stay beside
    // the preset.
    for (const QString& key :
         {SettingsKey::kHotKeyKeyCode, SettingsKey::kHotKeyModifiers, SettingsKey::kHotKeyLabel}) {
        saved = defaults_->remove(key) && saved;
    }
    // True only when all five calls, two sets and three removals, succeeded.
    return saved;
}

} // namespace vellomark
