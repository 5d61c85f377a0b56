#pragma once

#include "Core/AppCopy.h"

#include <QList>
#include <QString>

#include <optional>

namespace vellomark {

// The sections of the main window, in declaration order. Four are listed in the sidebar;
// the capture page and the diagnostics page are reached by their navigation notifications.
enum class MainWindowSection { today, capture, history, settings, friendReminders, diagnostics };

// The raw value is the case name ("today", "friendReminders", ...).
QString toRaw(MainWindowSection section);
std::optional<MainWindowSection> mainWindowSectionFromRaw(const QString& raw);
QString title(MainWindowSection section, const AppCopy& copy);
// The symbol shown beside the title.
QString symbolName(MainWindowSection section);
// What the sidebar lists, in order: today, history, settings, friendReminders.
const QList<MainWindowSection>& sidebarItems();

} // namespace vellomark
