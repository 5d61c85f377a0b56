/*
 * Keeps the colours as function-local statics: a colour is built on the first call to its
 * function, and later calls return a reference to the same object. Callers therefore don't depend
 * on the order in which files initialise. The pill functions derive their colours from these on
 * every call and return them by value.
 */
#include "Settings/SettingsTheme.h"

#include "UI/Colors.h"

namespace vellomark {

using ui::blackAt;
using ui::srgb;

const QColor& SettingsTheme::appBackground()
{
    static const QColor color = srgb(0.98, 0.985, 0.985);
    return color;
}

const QColor& SettingsTheme::paneBackground()
{
    static const QColor color = srgb(0.965, 0.975, 0.975);
    return color;
}

const QColor& SettingsTheme::selectedFill()
{
    static const QColor color = srgb(0.91, 0.94, 1.0);
    return color;
}

const QColor& SettingsTheme::hoverFill()
{
    static const QColor color = blackAt(0.035);
    return color;
}

const QColor& SettingsTheme::divider()
{
    static const QColor color = blackAt(0.075);
    return color;
}

const QColor& SettingsTheme::rule()
{
    static const QColor color = blackAt(0.065);
    return color;
}

const QColor& SettingsTheme::primaryText()
{
    static const QColor color = srgb(0.13, 0.14, 0.16);
    return color;
}

const QColor& SettingsTheme::secondaryText()
{
    static const QColor color = srgb(0.48, 0.51, 0.56);
    return color;
}

const QColor& SettingsTheme::mutedText()
{
    static const QColor color = srgb(0.58, 0.61, 0.66);
    return color;
}

const QColor& SettingsTheme::accent()
{
    static const QColor color = srgb(0.18, 0.42, 1.0);
    return color;
}

const QColor& SettingsTheme::destructive()
{
    static const QColor color = srgb(1.0, 0.3, 0.31);
    return color;
}

const QColor& SettingsTheme::success()
{
    static const QColor color = srgb(0.13, 0.79, 0.59);
    return color;
}

QColor SettingsTheme::pillText(SettingsPillStyle style)
{
    switch (style) {
    case SettingsPillStyle::Blue:
        return accent();
    case SettingsPillStyle::Success:
        return success();
    case SettingsPillStyle::Warning:
        // Warning has no colour of its own, so changing destructive() changes warning pills too.
        return destructive();
    case SettingsPillStyle::Neutral:
        break;
    }
    // Neutral shares this return with values outside the enum. Without a default label, a compiler
    // can warn when a new style has no case.
    return secondaryText();
}

// Tints the colour pillText() gives for the style, so the two switches must stay in step; neutral
// takes a thin black instead.
QColor SettingsTheme::pillFill(SettingsPillStyle style)
{
    switch (style) {
    case SettingsPillStyle::Blue:
        return ui::withOpacity(accent(), 0.11);
    case SettingsPillStyle::Success:
        return ui::withOpacity(success(), 0.12);
    case SettingsPillStyle::Warning:
        return ui::withOpacity(destructive(), 0.1);
    case SettingsPillStyle::Neutral:
        break;
    }
    return blackAt(0.055);
}

} // namespace vellomark
