#pragma once

#include <QColor>

namespace vellomark {

// The general palette of the sheets and pages. Every entry is made once, on first use, and
// never changes: not with a dark desktop theme, a high-contrast setting or an accent colour.
struct VellomarkTheme {
    static const QColor& appBackground();
    static const QColor& primaryText();
    static const QColor& secondaryText();
    static const QColor& rowBackground();
    static const QColor& rowStroke();
    static const QColor& accent();
    static const QColor& danger();
    static const QColor& warning();
};

} // namespace vellomark
