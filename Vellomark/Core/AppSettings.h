#pragma once

#include "Core/AppCopy.h"
#include "Core/AppLanguage.h"

#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

namespace vellomark {

// The built-in capture hot keys, stored by their case names. All three are Space
// (key code 49) with a modifier mask.
enum class CaptureHotKeyPreset { OptionSpace, ControlOptionSpace, CommandShiftSpace };
inline constexpr std::array<CaptureHotKeyPreset, 3> kAllCaptureHotKeyPresets{
    CaptureHotKeyPreset::OptionSpace, CaptureHotKeyPreset::ControlOptionSpace,
    CaptureHotKeyPreset::CommandShiftSpace};

// Where the status island is shown: "centered", "menuBarOnly", "hidden".
enum class StatusIslandMode { Centered, MenuBarOnly, Hidden };
inline constexpr std::array<StatusIslandMode, 3> kAllStatusIslandModes{
    StatusIslandMode::Centered, StatusIslandMode::MenuBarOnly, StatusIslandMode::Hidden};

// The Today list's default order: "priority", "due", "created".
enum class DefaultTodaySortMode { Priority, Due, Created };
inline constexpr std::array<DefaultTodaySortMode, 3> kAllDefaultTodaySortModes{
    DefaultTodaySortMode::Priority, DefaultTodaySortMode::Due, DefaultTodaySortMode::Created};

// How often flights may come: "low", "medium", "high".
enum class FlightReminderFrequency { Low, Medium, High };
inline constexpr std::array<FlightReminderFrequency, 3> kAllFlightReminderFrequencies{
    FlightReminderFrequency::Low, FlightReminderFrequency::Medium, FlightReminderFrequency::High};

// How long before a task's due time its flight comes: "tenMinutes", "thirtyMinutes",
// "oneHour", "fourHours", "sixHours".
enum class FlightReminderLeadTime { TenMinutes, ThirtyMinutes, OneHour, FourHours, SixHours };
inline constexpr std::array<FlightReminderLeadTime, 5> kAllFlightReminderLeadTimes{
    FlightReminderLeadTime::TenMinutes, FlightReminderLeadTime::ThirtyMinutes,
    FlightReminderLeadTime::OneHour, FlightReminderLeadTime::FourHours, FlightReminderLeadTime::SixHours};

QString toRaw(CaptureHotKeyPreset preset);
QString toRaw(StatusIslandMode mode);
QString toRaw(DefaultTodaySortMode mode);
QString toRaw(FlightReminderFrequency frequency);
QString toRaw(FlightReminderLeadTime leadTime);
// Exact, case-sensitive match of a case name; any other text gives nothing.
std::optional<CaptureHotKeyPreset> captureHotKeyPresetFromRaw(const QString& raw);
std::optional<StatusIslandMode> statusIslandModeFromRaw(const QString& raw);
std::optional<DefaultTodaySortMode> defaultTodaySortModeFromRaw(const QString& raw);
std::optional<FlightReminderFrequency> flightReminderFrequencyFromRaw(const QString& raw);
std::optional<FlightReminderLeadTime> flightReminderLeadTimeFromRaw(const QString& raw);

// The lead in seconds (600, 1800, 3600, 14400, 21600).
int leadTimeInterval(FlightReminderLeadTime leadTime);
// "10 minutes before due" and so on, in the interface language.
QString leadTimeTitle(FlightReminderLeadTime leadTime, const AppCopy& copy);
// "Notch island", "Menu bar icon" or "Hidden", in the interface language.
QString statusIslandModeTitle(StatusIslandMode mode, const AppCopy& copy);

// Modifier bits of a hot key, in the numbering the stored settings use.
namespace HotKeyModifier {
inline constexpr quint32 kCommand = 0x100;
inline constexpr quint32 kShift = 0x200;
inline constexpr quint32 kOption = 0x800;
inline constexpr quint32 kControl = 0x1000;
} // namespace HotKeyModifier

// The global capture chord: a virtual key code (49 is Space), a modifier mask in the
// bits of HotKeyModifier, the key's label as shown to the user and, when the chord is one
// of the presets, that preset.
struct CaptureHotKey {
    static constexpr quint32 kSpaceKeyCode = 49;

    quint32 keyCode = kSpaceKeyCode;
    quint32 carbonModifiers = HotKeyModifier::kControl | HotKeyModifier::kOption;
    QString keyLabel = QStringLiteral("space");
    std::optional<CaptureHotKeyPreset> preset = CaptureHotKeyPreset::ControlOptionSpace;

    bool operator==(const CaptureHotKey&) const = default;

    // The chord of a preset (code 49, its mask, label "space", the preset).
    static CaptureHotKey fromPreset(CaptureHotKeyPreset preset);
    // The preset a first start registers: Ctrl+Alt+Space (controlOptionSpace). Alt+Space
    // opens the window menu of most X11 window managers and Super+Shift+Space switches the
    // input source backwards on GNOME; Ctrl+Alt+Space is left free by the common desktops.
    // Stored presets, Alt+Space included, are read as they are.
    static constexpr CaptureHotKeyPreset kDefaultPreset = CaptureHotKeyPreset::ControlOptionSpace;
    static CaptureHotKey defaultKey() { return fromPreset(kDefaultPreset); }

    // Space with exactly one preset's mask becomes that preset (label "space"), whatever
    // label and preset it had; every other chord is returned unchanged.
    CaptureHotKey normalizedToPreset() const;

    // {"keyCode", "carbonModifiers", "keyLabel", "preset"}; "preset" only when present.
    QJsonObject toJson() const;
    // Strict reading of that form (numbers must be whole and fit 32 bits unsigned; an
    // unknown preset fails). Throws JsonDecodingError.
    static CaptureHotKey fromJson(const QJsonObject& object);
};

// Every user setting, with its default.
struct AppSettings {
    AppLanguage language = AppLanguage::English;
    bool onboardingCompleted = false;
    bool captureEnabled = true;
    CaptureHotKey captureHotKey = CaptureHotKey::defaultKey();
    bool flightRemindersEnabled = true;
    bool flightReminderSoundEnabled = true;
    FlightReminderFrequency flightReminderFrequency = FlightReminderFrequency::Medium;
    FlightReminderLeadTime flightReminderLeadTime = FlightReminderLeadTime::TenMinutes;
    bool flightReminderAtDeadlineEnabled = true;
    bool conservativeFlightSilenceEnabled = true;
    StatusIslandMode statusIslandMode = StatusIslandMode::Centered;
    DefaultTodaySortMode defaultTodaySortMode = DefaultTodaySortMode::Priority;
    bool agentMonitoringEnabled = false;
    bool claudeCodeMonitoringEnabled = true;
    bool codexMonitoringEnabled = true;
    bool cursorMonitoringEnabled = true;
    bool agentOnboardingSkipped = false;
    bool codexHooksTrustConfirmed = false;
    bool claudeCodeConnectionVerified = false;
    bool codexConnectionVerified = false;
    bool cursorConnectionVerified = false;

    bool operator==(const AppSettings&) const = default;
};

} // namespace vellomark
