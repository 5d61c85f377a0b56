/*
 * Holds the application's settings in memory and announces each update through one signal. The
 * constructor overlays the defaults of AppSettings with the values found in UserDefaults; after
 * that, readers use settings() and changes go through the update methods. A hot key passes through
 * normalizedToPreset both when it is loaded and when it is updated, so a known combination is
 * recognised as a preset either way. The toRaw functions at the end turn two of the enums into
 * text.
 */
#pragma once

#include "Core/AppLanguage.h"
#include "Platform/UserDefaults.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace vellomark {

enum class CaptureHotKeyPreset { OptionSpace, ControlOptionSpace, CommandShiftSpace };

// A key combination with its label; an empty preset marks a custom one. Equality covers all four
// fields, so two hot keys that differ only in label are unequal.
struct CaptureHotKey {
    quint32 keyCode = 49;
    quint32 carbonModifiers = 2048;
    QString keyLabel = QStringLiteral("space");
    std::optional<CaptureHotKeyPreset> preset = CaptureHotKeyPreset::OptionSpace;

    bool operator==(const CaptureHotKey&) const = default;

    // Returns a copy in which a known combination carries its preset and the standard label. Key
    // code 49 with modifiers 6144, for example, becomes ControlOptionSpace labelled "space",
    // whatever label it came with.
    CaptureHotKey normalizedToPreset() const
    {
        if (keyCode != 49) {
            return *this;
        }
        CaptureHotKey result = *this;
        switch (carbonModifiers) {
        case 768:
            result.preset = CaptureHotKeyPreset::CommandShiftSpace;
            break;
        case 2048:
            result.preset = CaptureHotKeyPreset::OptionSpace;
            break;
        case 6144:
            result.preset = CaptureHotKeyPreset::ControlOptionSpace;
            break;
        default:
            // Key code 49 with other modifiers is no preset; it keeps the label it came with.
            return *this;
        }
        result.keyLabel = QStringLiteral("space");
        return result;
    }
};

enum class StatusIslandMode { Centered, MenuBarOnly, Hidden };
enum class DefaultTodaySortMode { Priority, Due, Created };

struct AppSettings {
    AppLanguage language = AppLanguage::English;
    bool captureEnabled = true;
    CaptureHotKey captureHotKey;
    bool flightRemindersEnabled = true;
    StatusIslandMode statusIslandMode = StatusIslandMode::Centered;
    DefaultTodaySortMode defaultTodaySortMode = DefaultTodaySortMode::Priority;
    bool agentMonitoringEnabled = false;

    bool operator==(const AppSettings&) const = default;
};

class LocalSettingsStore final : public QObject {
    Q_OBJECT

public:
    explicit LocalSettingsStore(std::shared_ptr<UserDefaults> defaults) : defaults_(std::move(defaults))
    {
        // A missing value, or one other than "zh-Hans", gives English.
        settings_.language =
            defaults_->stringValue(QStringLiteral("app.language")) == QStringLiteral("zh-Hans")
                ? AppLanguage::Chinese
                : AppLanguage::English;
        settings_.captureEnabled = defaults_->boolValue(QStringLiteral("capture.enabled")).value_or(true);
        settings_.agentMonitoringEnabled =
            defaults_->boolValue(QStringLiteral("agentMonitoring.enabled")).value_or(false);
        if (defaults_->stringValue(QStringLiteral("capture.hotKey.kind")) == QStringLiteral("custom")) {
            const auto code = defaults_->integerValue(QStringLiteral("capture.hotKey.keyCode"));
            const auto mask = defaults_->integerValue(QStringLiteral("capture.hotKey.carbonModifiers"));
            // Both numbers are needed: if either is missing, the default hot key stays. A missing
            // label alone is replaced by "key".
            if (code && mask) {
                settings_.captureHotKey =
                    CaptureHotKey{quint32(*code), quint32(*mask),
                                  defaults_->stringValue(QStringLiteral("capture.hotKey.keyLabel"))
                                      .value_or(QStringLiteral("key")),
                                  std::nullopt}
                        .normalizedToPreset();
            }
        }
    }

    // The reference follows later updates; copy the settings to compare old with new.
    const AppSettings& settings() const { return settings_; }

    void updateLanguage(AppLanguage language)
    {
        settings_.language = language;
        // Sent without comparing old and new, so setting the current language again also signals.
        // Listeners connected directly run before the value is written to the defaults and should
        // read settings().
        emit settingsChanged();
        defaults_->setString(QStringLiteral("app.language"), toRaw(language));
    }
    void updateCaptureHotKey(const CaptureHotKey& hotKey)
    {
        settings_.captureHotKey = hotKey.normalizedToPreset();
        emit settingsChanged();
        // Refers to the stored hot key, not the argument: if a listener changed it again during
        // the signal, the newer one is written.
        const CaptureHotKey& key = settings_.captureHotKey;
        if (!key.preset) {
            defaults_->setString(QStringLiteral("capture.hotKey.kind"), QStringLiteral("custom"));
            defaults_->setInteger(QStringLiteral("capture.hotKey.keyCode"), key.keyCode);
            defaults_->setInteger(QStringLiteral("capture.hotKey.carbonModifiers"), key.carbonModifiers);
            defaults_->setString(QStringLiteral("capture.hotKey.keyLabel"), key.keyLabel);
        } else {
            defaults_->setString(QStringLiteral("capture.hotKey.kind"), QStringLiteral("preset"));
        }
    }
    void updateFlightRemindersEnabled(bool enabled)
    {
        settings_.flightRemindersEnabled = enabled;
        emit settingsChanged();
    }
    void updateStatusIslandMode(StatusIslandMode mode)
    {
        settings_.statusIslandMode = mode;
        emit settingsChanged();
    }
    void updateDefaultTodaySortMode(DefaultTodaySortMode mode)
    {
        settings_.defaultTodaySortMode = mode;
        emit settingsChanged();
    }

signals:
    void settingsChanged();

private:
    std::shared_ptr<UserDefaults> defaults_;
    AppSettings settings_;
};

inline QString toRaw(StatusIslandMode mode)
{
    switch (mode) {
    case StatusIslandMode::Centered:
        return QStringLiteral("centered");
    case StatusIslandMode::MenuBarOnly:
        return QStringLiteral("menuBarOnly");
    case StatusIslandMode::Hidden:
        return QStringLiteral("hidden");
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

inline QString toRaw(DefaultTodaySortMode mode)
{
    switch (mode) {
    case DefaultTodaySortMode::Priority:
        return QStringLiteral("priority");
    case DefaultTodaySortMode::Due:
        return QStringLiteral("due");
    case DefaultTodaySortMode::Created:
        return QStringLiteral("created");
    }
    return {};
}

} // namespace vellomark
