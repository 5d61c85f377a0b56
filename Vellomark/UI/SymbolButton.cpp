/*
 * Draws one symbol over an optional filled backdrop and behaves as a button. The constructor fixes
 * the size and has the symbol's shape made ahead; setBackdrop() changes the painted backdrop and
 * the focus ring together, and paintEvent() lays the symbol over the backdrop.
 */
#include "UI/SymbolButton.h"

#include "UI/KeyboardButton.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"

#include <QPainter>

namespace vellomark::ui {

SymbolButton::SymbolButton(const QString& symbol, qreal symbolSize, FontWeight weight, const QColor& tint,
                           QSize size, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), symbolSize_(symbolSize), weight_(weight), tint_(tint)
{
    setFixedSize(size);
    // The name, size and weight must match those passed to paintSymbol(), or the shape made ahead
    // would be stored under a key that painting never asks for.
    prepareSymbol(symbol_, symbolSize_, weight_);
    makeKeyboardButton(this, RingShape::roundedRect(6));
}

void SymbolButton::setBackdrop(Backdrop backdrop, const QColor& fill, qreal cornerRadius)
{
    backdrop_ = backdrop;
    fill_ = fill;
    cornerRadius_ = cornerRadius;
    // The ring follows the backdrop's outline. Without a backdrop it returns to the radius the
    // constructor uses.
    registerFocusRing(this, backdrop == Backdrop::circle          ? RingShape::ellipse()
                            : backdrop == Backdrop::roundedSquare ? RingShape::roundedRect(cornerRadius)
                                                                  : RingShape::roundedRect(6));
    update();
}

void SymbolButton::setDisabledOpacity(qreal opacity)
{
    disabledOpacity_ = opacity;
    update();
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set on the painter, so backdrop and symbol fade together when the button is disabled.
    painter.setOpacity(drawnOpacity());
    const QRectF frame(rect());
    if (backdrop_ == Backdrop::circle) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawEllipse(frame);
    } else if (backdrop_ == Backdrop::roundedSquare) {
        painter.fillPath(continuousRoundedRect(frame, cornerRadius_), fill_);
    }
    paintSymbol(painter, frame, symbol_, symbolSize_, tint_, weight_);
}

} // namespace vellomark::ui
