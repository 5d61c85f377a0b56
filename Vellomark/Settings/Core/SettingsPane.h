#pragma once

#include "Core/AppCopy.h"

#include <QString>

#include <array>
#include <optional>

namespace vellomark {

// The six panes of the settings window, in sidebar order. Stored by their raw values
// ("general", "privacy", "flight", "agents", "shortcuts", "export").
enum class SettingsPane { General, Privacy, Flight, Agents, Shortcuts, Export };
inline constexpr std::array<SettingsPane, 6> kAllSettingsPanes{SettingsPane::General,   SettingsPane::Privacy,
                                                               SettingsPane::Flight,    SettingsPane::Agents,
                                                               SettingsPane::Shortcuts, SettingsPane::Export};

QString toRaw(SettingsPane pane);
// Exact, case-sensitive match of a raw value; any other text gives nothing.
std::optional<SettingsPane> settingsPaneFromRaw(const QString& raw);
// The sidebar title in the interface language ("Agents" in both).
QString settingsPaneTitle(SettingsPane pane, const AppCopy& copy);
// The title as a screen reader says it: the title, but in Chinese the agents pane is
// "智能体", as its English title is no Chinese word.
QString settingsPaneSpokenTitle(SettingsPane pane, const AppCopy& copy);
// The symbol drawn before the title in the sidebar.
QString settingsPaneSymbol(SettingsPane pane);

} // namespace vellomark
