#pragma once

#include <QString>

#include <optional>

namespace vellomark {

// Installed applications as the desktop lists them: the desktop entries ("<id>.desktop") in
// the XDG applications folders, the user's own first.

// The path of the desktop entry with this id (file name without ".desktop"), if one exists.
std::optional<QString> findDesktopEntry(const QString& desktopId);
// The "Icon" key of the [Desktop Entry] group of that file (an icon-theme name or an
// absolute path); empty when the file cannot be read or has none.
QString desktopEntryIcon(const QString& desktopEntryPath);

} // namespace vellomark
