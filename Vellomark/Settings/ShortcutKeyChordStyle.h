#pragma once

#include <QColor>

namespace vellomark {

// Where a key chord is shown: in running text, on a dark header, in the settings window.
enum class ShortcutKeyChordStyle { Inline, Prominent, Settings };

// The measures and colours of one chord style.
struct ShortcutKeyChordMetrics {
    qreal spacing;
    qreal separatorSize;
    QColor separatorColor;
    qreal symbolSize;
    qreal labelSize;
    QColor keycapText;
    qreal keycapPadding;
    qreal keycapHeight;
    QColor keycapFill;
    QColor keycapOutline;

    static ShortcutKeyChordMetrics of(ShortcutKeyChordStyle style);
};

} // namespace vellomark
