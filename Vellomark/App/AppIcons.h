#pragma once

#include <QIcon>

namespace vellomark::AppIcons {

// The application's own icon, drawn at the usual icon sizes.
QIcon applicationIcon();
// The tray item's image, "MenuBarIcon".
QIcon menuBarIcon();

} // namespace vellomark::AppIcons
