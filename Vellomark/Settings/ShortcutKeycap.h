#pragma once

#include "Core/ShortcutKeyToken.h"
#include "Settings/ShortcutKeyChordStyle.h"

#include <QRectF>

class QPainter;

namespace vellomark {

// One key of a chord: its symbol (when it has one) and label on a rounded key.
struct ShortcutKeycap {
    static qreal width(const ShortcutKeyToken& token, ShortcutKeyChordStyle style);
    // Draws the keycap with its left edge at `left`, centred vertically in `frame`.
    static void paint(QPainter& painter, const QRectF& frame, qreal left, const ShortcutKeyToken& token,
                      ShortcutKeyChordStyle style);
};

} // namespace vellomark
