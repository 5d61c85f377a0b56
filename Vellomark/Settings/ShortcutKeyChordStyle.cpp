/*
 * Supplies the fixed measures and colours for drawing a key chord, one set per style, as values
 * listed in the order of the struct's fields.
 */
#include "Settings/ShortcutKeyChordStyle.h"

#include "UI/Colors.h"

namespace vellomark {

ShortcutKeyChordMetrics ShortcutKeyChordMetrics::of(ShortcutKeyChordStyle style)
{
    const QColor ink = ui::srgb(0.13, 0.14, 0.16);
    switch (style) {
    case ShortcutKeyChordStyle::Inline:
        return {4, 12, ui::withOpacity(ink, 0.55), 13, 12, ink, 8, 26, ui::blackAt(0.055), ui::blackAt(0.08)};
    case ShortcutKeyChordStyle::Prominent:
        return {
            4, 11, ui::whiteAt(0.7), 12, 11, ui::whiteAt(0.92), 7, 24, ui::whiteAt(0.18), ui::whiteAt(0.22)};
    // Leaves the switch for the return below, which also covers a value outside the enum.
    case ShortcutKeyChordStyle::Settings:
        break;
    }
    return {6, 14, ui::withOpacity(ink, 0.55), 15, 14, ink, 12, 34, ui::blackAt(0.055), ui::blackAt(0.075)};
}

} // namespace vellomark
