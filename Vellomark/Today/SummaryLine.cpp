/*
 * Measures and paints a line of symbol and text without keeping any state. Callers size themselves
 * with width and later call paint with the same text, so both use the same font, spacing and
 * single-line form.
 */
#include "Today/SummaryLine.h"

#include "UI/Fonts.h"
#include "UI/PlainText.h"
#include "UI/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vellomark::SummaryLine {

namespace {

constexpr qreal kSymbolSize = 12;
constexpr ui::FontWeight kSymbolWeight = ui::FontWeight::semibold;
constexpr qreal kSpacing = 5;
constexpr qreal kLineHeight = 20;

QFont textFont()
{
    return ui::systemFont(13, ui::FontWeight::medium);
}

} // namespace

qreal width(const QString& text)
{
    // Measured on the single-line form because that is what paint draws.
    return kSymbolSize + kSpacing + QFontMetricsF(textFont()).horizontalAdvance(ui::singleLineText(text));
}

void prepareSymbol(const QString& symbol)
{
    ui::prepareSymbol(symbol, kSymbolSize, kSymbolWeight);
}

void paint(QPainter& painter, qreal left, qreal centreY, qreal maxWidth, const QString& symbol,
           const QString& text, const QColor& color)
{
    painter.save();
    ui::paintSymbol(painter, QRectF(left, centreY - kLineHeight / 2, kSymbolSize, kLineHeight), symbol,
                    kSymbolSize, color, kSymbolWeight);
    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    // A narrow place leaves the text no room but never a negative one: a maxWidth of 10 gives 10 -
    // 12 - 5 = -7, taken as 0. The symbol keeps its full size.
    const qreal room = std::max<qreal>(0, maxWidth - kSymbolSize - kSpacing);
    painter.drawText(
        QPointF(left + kSymbolSize + kSpacing, centreY - metrics.height() / 2 + metrics.ascent()),
        metrics.elidedText(ui::singleLineText(text), Qt::ElideRight, room));
    painter.restore();
}

} // namespace vellomark::SummaryLine
