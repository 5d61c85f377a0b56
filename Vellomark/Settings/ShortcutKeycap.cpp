/*
 * Measures and paints one key of a chord: an optional symbol, then a label, on a rounded card.
 * Both entry points read their sizes from the metrics of the style, and paint() asks width() for
 * the card's size, so a layout built from width() reserves exactly what is painted. Measuring and
 * drawing share the same two font helpers; a font changed in only one place would make the text
 * miss its room.
 */
#include "Settings/ShortcutKeycap.h"

#include "UI/Fonts.h"
#include "UI/Shapes.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vellomark {

namespace {

constexpr qreal kSpacing = 4;

QFont symbolFont(const ShortcutKeyChordMetrics& metrics)
{
    return ui::systemFont(metrics.symbolSize, ui::FontWeight::black, ui::FontDesign::rounded);
}

QFont labelFont(const ShortcutKeyChordMetrics& metrics)
{
    return ui::systemFont(metrics.labelSize, ui::FontWeight::bold, ui::FontDesign::rounded);
}

qreal contentWidth(const ShortcutKeyToken& token, const ShortcutKeyChordMetrics& metrics)
{
    qreal width = QFontMetricsF(labelFont(metrics)).horizontalAdvance(token.label);
    // The gap belongs to the symbol, so a key without one is just as wide as its label.
    if (token.symbol) {
        width += QFontMetricsF(symbolFont(metrics)).horizontalAdvance(*token.symbol) + kSpacing;
    }
    return width;
}

} // namespace

qreal ShortcutKeycap::width(const ShortcutKeyToken& token, ShortcutKeyChordStyle style)
{
    const ShortcutKeyChordMetrics metrics = ShortcutKeyChordMetrics::of(style);
    return contentWidth(token, metrics) + metrics.keycapPadding * 2;
}

void ShortcutKeycap::paint(QPainter& painter, const QRectF& frame, qreal left, const ShortcutKeyToken& token,
                           ShortcutKeyChordStyle style)
{
    const ShortcutKeyChordMetrics metrics = ShortcutKeyChordMetrics::of(style);
    // The frame supplies only the vertical centre. A keycap taller than the frame spills over
    // equally above and below it.
    const QRectF key(left, frame.center().y() - metrics.keycapHeight / 2, width(token, style),
                     metrics.keycapHeight);
    ui::paintRoundedCard(painter, key, 7, metrics.keycapFill, metrics.keycapOutline);
    painter.setPen(metrics.keycapText);
    qreal x = key.left() + metrics.keycapPadding;
    if (token.symbol) {
        painter.setFont(symbolFont(metrics));
        const qreal symbolWidth = QFontMetricsF(painter.font()).horizontalAdvance(*token.symbol);
        painter.drawText(QRectF(x, key.top(), symbolWidth, key.height()), Qt::AlignCenter, *token.symbol);
        x += symbolWidth + kSpacing;
    }
    painter.setFont(labelFont(metrics));
    // The label may use everything up to the card's edge, right padding included, so a small
    // measuring difference does not clip it.
    painter.drawText(QRectF(x, key.top(), key.right() - x, key.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     token.label);
}

} // namespace vellomark
