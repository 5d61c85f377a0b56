/*
 * Turns a selection framed in points into pixels cut from a screen's image. The selection is
 * scaled and rounded outwards without regard to the image's edges; the crop then cuts it to the
 * image, so a rectangle reaching past an edge still yields the part inside.
 */
#include "Capture/CapturedRegion.h"

#include <cmath>

namespace vellomark {

QRectF integralRect(const QRectF& rect)
{
    const QRectF r = rect.normalized();
    const qreal left = std::floor(r.left());
    const qreal top = std::floor(r.top());
    return {left, top, std::ceil(r.right()) - left, std::ceil(r.bottom()) - top};
}

QRectF CaptureOverlayScreenPlacement::pixelCropRect(const QRectF& selection, const QSize& imageSize) const
{
    if (screenFrame.width() <= 0 || screenFrame.height() <= 0) {
        return {};
    }
    // A 3000 pixel wide image of a 1500 point frame gives a scale of 2: x 10.3 and width 20 span
    // 20.6 to 60.6, which rounds outwards to left 20 and width 41.
    const qreal horizontalScale = imageSize.width() / screenFrame.width();
    const qreal verticalScale = imageSize.height() / screenFrame.height();
    return integralRect(QRectF(selection.x() * horizontalScale, selection.y() * verticalScale,
                               selection.width() * horizontalScale, selection.height() * verticalScale));
}

std::optional<QImage> cropScreenImage(const QImage& screenImage, const QRectF& pixelRect)
{
    if (screenImage.isNull() || pixelRect.isEmpty()) {
        return std::nullopt;
    }
    const QRect inside = pixelRect.toAlignedRect().intersected(screenImage.rect());
    if (inside.isEmpty()) {
        return std::nullopt;
    }
    QImage cropped = screenImage.copy(inside).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (cropped.isNull()) {
        return std::nullopt;
    }
    // Pixels of the crop map one to one onto the screen's pixels.
    cropped.setDevicePixelRatio(1);
    return cropped;
}

} // namespace vellomark
