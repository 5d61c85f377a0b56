/*
 * Places the overlay's cards, buttons, badge and loupe by arithmetic on bounds alone, so painting
 * and hit tests that start from the same bounds agree. The keyboard card is derived from the
 * cancel button's rectangle, so moving the button moves the card too.
 */
#include "Capture/CaptureOverlayLayout.h"

#include "Capture/CapturedRegion.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vellomark {

namespace {

constexpr qreal kLoupeSide = 84;
constexpr qreal kHelpPadding = 16;
constexpr qreal kHelpGap = 16;

QString truncatedNumber(qreal value)
{
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

} // namespace

QRectF CaptureOverlayLayout::promptCardRect() const
{
    // On a 1200-wide screen 24% gives 288; a 1000-wide one is raised to 250 and a 1920-wide one
    // held to 320. The outer minimum leaves 24 points on each side of a narrow screen.
    const qreal width = std::min({bounds.width() - 48, 320.0, std::max(250.0, 0.24 * bounds.width())});
    const qreal height = std::min(bounds.height() - 48, 96.0);
    const QPointF centre = bounds.center();
    return integralRect(QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height));
}

QRectF CaptureOverlayLayout::cancelControlRect() const
{
    const qreal width = std::min(std::max(bounds.width() - 32, 104.0), 130.0);
    const qreal height = 44;
    return integralRect(QRectF(bounds.right() - width - 32, bounds.bottom() - height - 28, width, height));
}

QRectF CaptureOverlayLayout::cancelHelpRect() const
{
    const QRectF control = cancelControlRect();
    // On a 1000 by 800 screen the button ends at (968, 772), so the bounds terms win and the
    // circle starts at (942, 750), overlapping the button's corner.
    const qreal x = std::min(control.right() - 21, bounds.right() - 58);
    const qreal y = std::min(control.bottom() + 8, bounds.bottom() - 50);
    return integralRect(QRectF(x, y, 42, 42));
}

bool CaptureOverlayLayout::showsCancelHelp() const
{
    return cancelHelpRect().top() < bounds.bottom() - 4;
}

qreal CaptureOverlayLayout::keyboardHelpTextWidth() const
{
    // A wide screen gives 348; keyboardHelpRect adds the padding back for a card of 380.
    return std::max(0.0, std::min(bounds.width() - 64, 380.0) - 2 * kHelpPadding);
}

QRectF CaptureOverlayLayout::keyboardHelpRect(const QSizeF& textSize) const
{
    const QRectF control = cancelControlRect();
    const qreal width = textSize.width() + 2 * kHelpPadding;
    const qreal height = textSize.height() + 2 * kHelpPadding;
    const qreal x = std::max(bounds.left() + 16, control.right() - width);
    // The top margin wins on a short screen, where the card may then cover the cancel button.
    const qreal y = std::max(bounds.top() + 16, control.top() - kHelpGap - height);
    return integralRect(QRectF(x, y, width, height));
}

QRectF CaptureOverlayLayout::sizeBadgeRect(const QRectF& selection, const QSizeF& textSize) const
{
    // With text 14 high and a selection starting at 100, the badge spans 74 to 96. Near the top
    // edge it stops at 8 and may lie over the selection.
    const qreal y = std::max(selection.top() - textSize.height() - 12, 8.0);
    return {selection.left(), y, textSize.width() + 16, textSize.height() + 8};
}

QRectF CaptureOverlayLayout::loupeRect(const QRectF& selection) const
{
    // 96 is the loupe's side plus a 12-point margin. A selection ending at 950 of 1000 would put
    // the loupe at 964, so it is pulled back to 904.
    const qreal x = std::min(bounds.right() - 96, std::max(12.0, selection.right() + 14));
    const qreal y = std::min(bounds.bottom() - 96, std::max(58.0, selection.top()));
    return {x, y, kLoupeSide, kLoupeSide};
}

QString selectionPixelSizeLabel(const QRectF& selection, qreal scaleFactor)
{
    return truncatedNumber(selection.width() * scaleFactor) + QStringLiteral(" x ") +
           truncatedNumber(selection.height() * scaleFactor);
}

QString loupeCoordinateLabel(const QRectF& selection, const std::optional<QPointF>& pointer)
{
    const QPointF point = pointer.value_or(selection.center());
    return truncatedNumber(point.x()) + QStringLiteral(", ") + truncatedNumber(point.y());
}

} // namespace vellomark
