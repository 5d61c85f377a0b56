/*
 * Paints a symbol as a fixed-size button that works from the keyboard, with its ink taken from the
 * enabled state at each paint.
 */
#include "Capture/OCRReviewHistoryButton.h"

#include "UI/Colors.h"
#include "UI/KeyboardButton.h"
#include "UI/Symbols.h"
#include "UI/VellomarkTheme.h"

#include <QPainter>

namespace vellomark {

OCRReviewHistoryButton::OCRReviewHistoryButton(const QString& systemImage, QWidget* parent)
    : QAbstractButton(parent), systemImage_(systemImage)
{
    // sizeHint() returns the same 26 by 30, so the two change together.
    setFixedSize(26, 30);
    setCursor(Qt::ArrowCursor);
    ui::makeKeyboardButton(this, ui::RingShape::roundedRect(6));
}

void OCRReviewHistoryButton::setLabel(const QString& label)
{
    // Qt shows a tool tip that looks like markup as rich text, hence the escaping; the accessible
    // name takes the label as it is.
    setToolTip(label.toHtmlEscaped());
    setAccessibleName(label);
}

QSize OCRReviewHistoryButton::sizeHint() const
{
    return {26, 30};
}

void OCRReviewHistoryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = ui::withOpacity(VellomarkTheme::secondaryText(), isEnabled() ? 1.0 : 0.42);
    ui::paintSymbol(painter, QRectF(rect()), systemImage_, 17, tint, ui::FontWeight::semibold);
}

} // namespace vellomark
