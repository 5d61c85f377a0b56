/*
 * Measures and draws a symbol and a title in one row through two callbacks handed to the base
 * view. Both read the title at the time they run, so new content only has to be stored and
 * followed by a refresh.
 */
#include "Today/SourceActionLabel.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/VellomarkTheme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vellomark {

namespace {

constexpr qreal kInset = 12;
constexpr qreal kHeight = 34;
constexpr qreal kSymbolSize = 13;
constexpr qreal kSpacing = 6;

QFont labelFont()
{
    return ui::systemFont(13, ui::FontWeight::bold);
}

} // namespace

SourceActionLabel::SourceActionLabel(QWidget* parent) : ui::PaintedView(parent)
{
    // Everything but the title takes 24 + 13 + 6 = 43 points, so a title 80 points wide gives 123.
    // The painter uses the same constants and font, or the title would not fit.
    setMeasure([this] {
        return QSizeF(kInset * 2 + kSymbolSize + kSpacing +
                          QFontMetricsF(labelFont()).horizontalAdvance(title_),
                      kHeight);
    });
    setPainter([this](QPainter& painter, const QRectF& frame) {
        ui::paintRoundedCard(painter, frame, 8, ui::whiteAt(0.88), ui::blackAt(0.12));
        ui::paintSymbol(painter, QRectF(frame.left() + kInset, frame.top(), kSymbolSize, frame.height()),
                        systemImage_, kSymbolSize, VellomarkTheme::primaryText(), ui::FontWeight::bold);
        const QFont font = labelFont();
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(VellomarkTheme::primaryText());
        // Text is placed by its baseline: with height 16 and ascent 12 around a centre of 17 it
        // lies at 21.
        painter.drawText(QPointF(frame.left() + kInset + kSymbolSize + kSpacing,
                                 frame.center().y() - metrics.height() / 2 + metrics.ascent()),
                         title_);
    });
}

void SourceActionLabel::setContent(const QString& title, const QString& systemImage)
{
    title_ = title;
    systemImage_ = systemImage;
    refresh();
}

} // namespace vellomark
