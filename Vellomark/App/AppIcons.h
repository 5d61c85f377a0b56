#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

#include <future>

namespace vellomark::AppIcons {

// The application's own icon, drawn at the usual icon sizes.
QIcon applicationIcon();
// The same icon's pictures, drawn on a thread of its own while the GUI thread goes on
// (pictures, unlike pixmaps, may be drawn anywhere); `iconOf` them is `applicationIcon()`.
std::future<QList<QImage>> drawApplicationIconAhead();
QIcon iconOf(const QList<QImage>& pictures);
// The tray item's image, "MenuBarIcon".
QIcon menuBarIcon();

} // namespace vellomark::AppIcons
