#pragma once

#include <QColor>

namespace vellomark {

// The main window's palette. Made once, on first use; independent of the desktop's appearance.
// Five entries share their values with VellomarkTheme, but each view names the palette it uses.
struct RootTheme {
    static const QColor& appBackground();
    static const QColor& sidebarBackground();
    static const QColor& hoverFill();
    static const QColor& divider();
    static const QColor& panel();
    static const QColor& panelStroke();
    static const QColor& softStroke();
    static const QColor& primaryText();
    static const QColor& secondaryText();
    static const QColor& accent();
    static const QColor& warning();
    static const QColor& success();
    static const QColor& destructive();
};

} // namespace vellomark
