/*
 * Gives the setting enums their stored names, durations and titles, and reads and writes the
 * capture hot key as JSON. Each name table serves both directions, through rawNameOf and
 * valueOfRawName, so the two cannot drift apart. A hot key's mask comes from presetMask, which
 * fromPreset uses to build a preset's chord and normalizedToPreset uses to recognise one. Reading
 * is strict: a bad number throws before a key is returned.
 */
#include "Core/AppSettings.h"

#include "Core/JsonCoding.h"
#include "Core/RawEnum.h"

#include <limits>

namespace vellomark {

namespace {

// These names are written into stored hot keys. Renaming one would make fromJson reject a key
// saved under the old name.
constexpr std::array<RawName<CaptureHotKeyPreset>, 3> kPresetNames{{
    {CaptureHotKeyPreset::OptionSpace, "optionSpace"},
    {CaptureHotKeyPreset::ControlOptionSpace, "controlOptionSpace"},
    {CaptureHotKeyPreset::CommandShiftSpace, "commandShiftSpace"},
}};

constexpr std::array<RawName<StatusIslandMode>, 3> kIslandModeNames{{
    {StatusIslandMode::Centered, "centered"},
    {StatusIslandMode::MenuBarOnly, "menuBarOnly"},
    {StatusIslandMode::Hidden, "hidden"},
}};

constexpr std::array<RawName<DefaultTodaySortMode>, 3> kSortModeNames{{
    {DefaultTodaySortMode::Priority, "priority"},
    {DefaultTodaySortMode::Due, "due"},
    {DefaultTodaySortMode::Created, "created"},
}};

constexpr std::array<RawName<FlightReminderFrequency>, 3> kFrequencyNames{{
    {FlightReminderFrequency::Low, "low"},
    {FlightReminderFrequency::Medium, "medium"},
    {FlightReminderFrequency::High, "high"},
}};

constexpr std::array<RawName<FlightReminderLeadTime>, 5> kLeadTimeNames{{
    {FlightReminderLeadTime::TenMinutes, "tenMinutes"},
    {FlightReminderLeadTime::ThirtyMinutes, "thirtyMinutes"},
    {FlightReminderLeadTime::OneHour, "oneHour"},
    {FlightReminderLeadTime::FourHours, "fourHours"},
    {FlightReminderLeadTime::SixHours, "sixHours"},
}};

// The masks are 0x800, 0x1800 and 0x300. They must stay distinct, since normalizedToPreset takes
// the first preset whose mask matches.
quint32 presetMask(CaptureHotKeyPreset preset)
{
    switch (preset) {
    case CaptureHotKeyPreset::OptionSpace:
        return HotKeyModifier::kOption;
    case CaptureHotKeyPreset::ControlOptionSpace:
        return HotKeyModifier::kControl | HotKeyModifier::kOption;
    case CaptureHotKeyPreset::CommandShiftSpace:
        return HotKeyModifier::kCommand | HotKeyModifier::kShift;
    }
    return HotKeyModifier::kOption;
}

// Absent and null values are errors here, although optionalInt64 lets them through as no value.
quint32 requiredUInt32(const QJsonObject& object, const char* key)
{
    const auto number = json::optionalInt64(object, key);
    if (!number) {
        throw JsonDecodingError(std::string("missing or null value for key \"") + key + "\"");
    }
    // Checked while still 64 bits wide, because the cast below would wrap silently: 4294967296
    // would become 0 and -1 would become 4294967295.
    if (*number < 0 || *number > std::numeric_limits<quint32>::max()) {
        throw JsonDecodingError(std::string("value out of range for key \"") + key + "\"");
    }
    return static_cast<quint32>(*number);
}

} // namespace

QString toRaw(CaptureHotKeyPreset preset)
{
    return rawNameOf(kPresetNames, preset);
}
QString toRaw(StatusIslandMode mode)
{
    return rawNameOf(kIslandModeNames, mode);
}
QString toRaw(DefaultTodaySortMode mode)
{
    return rawNameOf(kSortModeNames, mode);
}
QString toRaw(FlightReminderFrequency frequency)
{
    return rawNameOf(kFrequencyNames, frequency);
}
QString toRaw(FlightReminderLeadTime leadTime)
{
    return rawNameOf(kLeadTimeNames, leadTime);
}

std::optional<CaptureHotKeyPreset> captureHotKeyPresetFromRaw(const QString& raw)
{
    return valueOfRawName(kPresetNames, raw);
}
std::optional<StatusIslandMode> statusIslandModeFromRaw(const QString& raw)
{
    return valueOfRawName(kIslandModeNames, raw);
}
std::optional<DefaultTodaySortMode> defaultTodaySortModeFromRaw(const QString& raw)
{
    return valueOfRawName(kSortModeNames, raw);
}
std::optional<FlightReminderFrequency> flightReminderFrequencyFromRaw(const QString& raw)
{
    return valueOfRawName(kFrequencyNames, raw);
}
std::optional<FlightReminderLeadTime> flightReminderLeadTimeFromRaw(const QString& raw)
{
    return valueOfRawName(kLeadTimeNames, raw);
}

int leadTimeInterval(FlightReminderLeadTime leadTime)
{
    switch (leadTime) {
    case FlightReminderLeadTime::TenMinutes:
        return 600;
    case FlightReminderLeadTime::ThirtyMinutes:
        return 1800;
    case FlightReminderLeadTime::OneHour:
        return 3600;
    case FlightReminderLeadTime::FourHours:
        return 14400;
    case FlightReminderLeadTime::SixHours:
        return 21600;
    }
    // A value outside the enum gets ten minutes, the same lead as the default setting.
    return 600;
}

QString leadTimeTitle(FlightReminderLeadTime leadTime, const AppCopy& copy)
{
    switch (leadTime) {
    case FlightReminderLeadTime::TenMinutes:
        return copy.pick("10 minutes before due", "截止前 10 分钟");
    case FlightReminderLeadTime::ThirtyMinutes:
        return copy.pick("30 minutes before due", "截止前 30 分钟");
    case FlightReminderLeadTime::OneHour:
        return copy.pick("1 hour before due", "截止前 1 小时");
    case FlightReminderLeadTime::FourHours:
        return copy.pick("4 hours before due", "截止前 4 小时");
    case FlightReminderLeadTime::SixHours:
        return copy.pick("6 hours before due", "截止前 6 小时");
    }
    return {};
}

QString statusIslandModeTitle(StatusIslandMode mode, const AppCopy& copy)
{
    switch (mode) {
    case StatusIslandMode::Centered:
        return copy.pick("Notch island", "刘海区");
    case StatusIslandMode::MenuBarOnly:
        return copy.pick("Menu bar icon", "菜单栏图标");
    // Shares the final return with any value outside the enum, so the title is never empty.
    case StatusIslandMode::Hidden:
        break;
    }
    return copy.pick("Hidden", "隐藏");
}

CaptureHotKey CaptureHotKey::fromPreset(CaptureHotKeyPreset preset)
{
    // The values are matched to the struct's fields by position, so reordering those fields means
    // reordering this list.
    return CaptureHotKey{kSpaceKeyCode, presetMask(preset), QStringLiteral("space"), preset};
}

CaptureHotKey CaptureHotKey::normalizedToPreset() const
{
    if (keyCode == kSpaceKeyCode) {
        for (CaptureHotKeyPreset candidate : kAllCaptureHotKeyPresets) {
            // Compares the whole mask, not single bits: 0x1800 becomes ControlOptionSpace, while
            // 0x1A00, the same with Shift added, matches no preset and is kept.
            if (carbonModifiers == presetMask(candidate)) {
                return fromPreset(candidate);
            }
        }
    }
    return *this;
}

QJsonObject CaptureHotKey::toJson() const
{
    // The casts pick QJsonValue's qint64 constructor. A bare quint32 would be ambiguous between
    // its numeric constructors, and an int could not hold the upper half of the range.
    QJsonObject object{
        {QStringLiteral("keyCode"), static_cast<qint64>(keyCode)},
        {QStringLiteral("carbonModifiers"), static_cast<qint64>(carbonModifiers)},
        {QStringLiteral("keyLabel"), keyLabel},
    };
    // A custom chord leaves the key out instead of writing null.
    if (preset) {
        object.insert(QStringLiteral("preset"), toRaw(*preset));
    }
    return object;
}

CaptureHotKey CaptureHotKey::fromJson(const QJsonObject& object)
{
    CaptureHotKey key;
    key.keyCode = requiredUInt32(object, "keyCode");
    key.carbonModifiers = requiredUInt32(object, "carbonModifiers");
    key.keyLabel = json::requiredString(object, "keyLabel");
    // Must be assigned even when the key is absent: a new CaptureHotKey starts with
    // ControlOptionSpace, which a custom chord would otherwise keep. The preset is not compared
    // with the code and mask here.
    key.preset = json::optionalEnum(object, "preset", captureHotKeyPresetFromRaw);
    return key;
}

} // namespace vellomark
