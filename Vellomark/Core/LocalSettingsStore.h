#pragma once

#include "Core/AgentRun.h"
#include "Core/AppSettings.h"
#include "Platform/UserDefaults.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace vellomark {

// The user defaults keys of the settings.
namespace SettingsKey {
inline const QString kLanguage = QStringLiteral("app.language");
inline const QString kOnboardingCompleted = QStringLiteral("onboarding.completed");
inline const QString kCaptureEnabled = QStringLiteral("capture.enabled");
inline const QString kHotKeyKind = QStringLiteral("capture.hotKey.kind");
inline const QString kHotKeyKeyCode = QStringLiteral("capture.hotKey.keyCode");
inline const QString kHotKeyModifiers = QStringLiteral("capture.hotKey.carbonModifiers");
inline const QString kHotKeyLabel = QStringLiteral("capture.hotKey.keyLabel");
inline const QString kHotKeyPreset = QStringLiteral("capture.hotKeyPreset");
inline const QString kFlightRemindersEnabled = QStringLiteral("flightReminders.enabled");
inline const QString kFlightReminderSoundEnabled = QStringLiteral("flightReminders.sound.enabled");
inline const QString kFlightReminderFrequency = QStringLiteral("flightReminders.frequency");
inline const QString kFlightReminderLeadTime = QStringLiteral("flightReminders.leadTime");
inline const QString kFlightReminderAtDeadline = QStringLiteral("flightReminders.deadline.enabled");
inline const QString kConservativeSilence = QStringLiteral("flightReminders.conservativeSilence.enabled");
inline const QString kStatusIslandMode = QStringLiteral("statusIsland.mode");
inline const QString kDefaultTodaySortMode = QStringLiteral("today.defaultSortMode");
inline const QString kAgentMonitoringEnabled = QStringLiteral("agentMonitoring.enabled");
inline const QString kClaudeCodeMonitoringEnabled = QStringLiteral("agentMonitoring.claudeCode.enabled");
inline const QString kCodexMonitoringEnabled = QStringLiteral("agentMonitoring.codex.enabled");
inline const QString kCursorMonitoringEnabled = QStringLiteral("agentMonitoring.cursor.enabled");
inline const QString kAgentOnboardingSkipped = QStringLiteral("agentMonitoring.onboarding.skipped");
inline const QString kCodexHooksTrustConfirmed = QStringLiteral("agentMonitoring.codex.hooksTrustConfirmed");
inline const QString kClaudeCodeConnectionVerified =
    QStringLiteral("agentMonitoring.claudeCode.connectionVerified");
inline const QString kCodexConnectionVerified = QStringLiteral("agentMonitoring.codex.connectionVerified");
inline const QString kCursorConnectionVerified = QStringLiteral("agentMonitoring.cursor.connectionVerified");
// The store's own marker: 1 once the agent trust and connection flags were reset.
inline const QString kConnectionStateSchemaVersion =
    QStringLiteral("agentMonitoring.connectionState.schemaVersion");
} // namespace SettingsKey

// Every user setting in one published value. The store reads the settings from user
// defaults when it is created; each setter republishes the whole value (one
// settingsChanged, also when nothing changed) and then writes that one setting at once.
// The store is the only writer of its keys: nothing else publishes or writes a setting.
//
// Every setter checks its write and returns whether it was saved. A change that cannot be
// saved (a full disk, a folder that may not be written, a file that is never replaced) stands
// in memory for this run all the same: every view keeps it, writeFailed tells whoever reports
// it, and fileProblem() says why settings are not kept. The file gets it with the next write
// that works, or the quit's last try (UserDefaults::writeAgain()).
//
// `captureEnabled` has no setter: the application never writes it. Three setters belong
// to one caller each: updateOnboardingCompleted() to the first-launch guide,
// updateAgentOnboardingSkipped() and updateCodexHooksTrustConfirmed() to the agent
// operations.
//
// Values of the wrong type or unknown texts read as the field's default. GUI thread only.
class LocalSettingsStore : public QObject {
    Q_OBJECT

public:
    explicit LocalSettingsStore(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);

    const AppSettings& settings() const { return settings_; }

    bool updateLanguage(AppLanguage language);
    bool updateOnboardingCompleted(bool completed);
    // Publishes and stores the chord after normalizedToPreset().
    bool updateCaptureHotKey(const CaptureHotKey& hotKey);
    bool updateFlightRemindersEnabled(bool enabled);
    bool updateFlightReminderSoundEnabled(bool enabled);
    bool updateFlightReminderFrequency(FlightReminderFrequency frequency);
    bool updateFlightReminderLeadTime(FlightReminderLeadTime leadTime);
    bool updateFlightReminderAtDeadlineEnabled(bool enabled);
    bool updateConservativeFlightSilenceEnabled(bool enabled);
    bool updateStatusIslandMode(StatusIslandMode mode);
    bool updateDefaultTodaySortMode(DefaultTodaySortMode mode);
    bool updateAgentMonitoringEnabled(bool enabled);
    bool updateClaudeCodeMonitoringEnabled(bool enabled);
    bool updateCodexMonitoringEnabled(bool enabled);
    bool updateCursorMonitoringEnabled(bool enabled);
    bool updateAgentOnboardingSkipped(bool skipped);
    bool updateCodexHooksTrustConfirmed(bool confirmed);
    bool updateAgentConnectionVerified(AgentProvider provider, bool verified);
    bool isAgentConnectionVerified(AgentProvider provider) const;

    // What the interface says where a setting was changed when the change could not be saved.
    static QString notSavedMessage(AppLanguage language);
    // Why the settings are not kept beyond this run; Kind::None while they are.
    SettingsFileProblem fileProblem() const { return fileProblem_; }

    // The settings as they are stored in `defaults` (without the marker handling of a
    // store's creation).
    static CaptureHotKey storedCaptureHotKey(const UserDefaults& defaults);

signals:
    void settingsChanged(const vellomark::AppSettings& settings);
    // A setter could not save its change; the change stands for this run.
    void writeFailed();
    // fileProblem() changed (a write failed where the last one worked, or worked again).
    void fileProblemChanged(vellomark::SettingsFileProblem problem);

private:
    template <typename Change> void publish(Change change);
    // Publishes `change`, then runs `write`; the change stands whether or not it was saved.
    template <typename Change, typename Write> bool commit(Change change, Write write);
    void noteFileProblem();
    bool updateBool(bool AppSettings::*field, const QString& key, bool value);
    template <typename Enum> bool updateEnum(Enum AppSettings::*field, const QString& key, Enum value);
    bool persistCaptureHotKey(const CaptureHotKey& hotKey);

    std::shared_ptr<UserDefaults> defaults_;
    AppSettings settings_;
    SettingsFileProblem fileProblem_;
};

} // namespace vellomark
