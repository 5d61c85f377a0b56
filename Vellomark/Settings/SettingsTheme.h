#pragma once

#include "Settings/Core/SettingsPillStyle.h"

#include <QColor>

namespace vellomark {

// The fixed colours of the settings window (no dark variants).
struct SettingsTheme {
    static const QColor& appBackground();
    static const QColor& paneBackground();
    static const QColor& selectedFill();
    static const QColor& hoverFill();
    static const QColor& divider();
    static const QColor& rule();
    static const QColor& primaryText();
    static const QColor& secondaryText();
    static const QColor& mutedText();
    static const QColor& accent();
    static const QColor& destructive();
    static const QColor& success();

    // A status pill's text colour and capsule fill.
    static QColor pillText(SettingsPillStyle style);
    static QColor pillFill(SettingsPillStyle style);
};

} // namespace vellomark
