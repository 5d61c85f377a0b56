/*
 * Gives each settings pane its names: a raw one that converts both ways, a title, a spoken title
 * and an icon symbol. The raw names and the titles are independent, so a title can be reworded
 * without touching the raw form.
 */
#include "Settings/Core/SettingsPane.h"

#include "Core/RawEnum.h"

namespace vellomark {

namespace {

// Both conversions use this one table, so they cannot disagree. A new pane needs an entry and a
// higher count; with the count left at 6, a seventh entry does not compile.
constexpr std::array<RawName<SettingsPane>, 6> kRawNames{{
    {SettingsPane::General, "general"},
    {SettingsPane::Privacy, "privacy"},
    {SettingsPane::Flight, "flight"},
    {SettingsPane::Agents, "agents"},
    {SettingsPane::Shortcuts, "shortcuts"},
    {SettingsPane::Export, "export"},
}};

} // namespace

QString toRaw(SettingsPane pane)
{
    return rawNameOf(kRawNames, pane);
}

std::optional<SettingsPane> settingsPaneFromRaw(const QString& raw)
{
    return valueOfRawName(kRawNames, raw);
}

QString settingsPaneTitle(SettingsPane pane, const AppCopy& copy)
{
    switch (pane) {
    case SettingsPane::General:
        return copy.pick("General", "通用");
    case SettingsPane::Privacy:
        return copy.pick("Privacy", "隐私");
    case SettingsPane::Flight:
        return copy.pick("Flight reminders", "飞行提醒");
    case SettingsPane::Agents:
        // Shown in English in both languages; settingsPaneSpokenTitle is where the Chinese word is
        // used.
        return QStringLiteral("Agents");
    case SettingsPane::Shortcuts:
        return copy.pick("Shortcut", "快捷键");
    case SettingsPane::Export:
        return copy.pick("Export", "导出");
    }
    return {};
}

QString settingsPaneSpokenTitle(SettingsPane pane, const AppCopy& copy)
{
    // Only Agents differs when spoken; the other panes reuse the visible title, so a change there
    // reaches both.
    return pane == SettingsPane::Agents ? copy.pick("Agents", "智能体") : settingsPaneTitle(pane, copy);
}

QString settingsPaneSymbol(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::General:
        return QStringLiteral("slider.horizontal.3");
    case SettingsPane::Privacy:
        return QStringLiteral("shield");
    case SettingsPane::Flight:
        return QStringLiteral("airplane");
    case SettingsPane::Agents:
        return QStringLiteral("terminal");
    case SettingsPane::Shortcuts:
        return QStringLiteral("keyboard");
    case SettingsPane::Export:
        return QStringLiteral("arrow.down.to.line.compact");
    }
    return {};
}

} // namespace vellomark
