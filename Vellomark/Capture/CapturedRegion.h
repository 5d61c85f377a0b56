#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

#include <optional>

namespace vellomark {

// A framed screen region: where it lies on the desktop, which display it is on and its pixels.
struct CapturedRegion {
    // The selection in desktop space: points, origin at the bottom-left of the primary
    // screen, y upwards. Keeps the whole dragged rectangle even where it leaves the screen.
    QRectF bounds;
    quint32 displayID = 0;
    // The selected pixels (8-bit RGBA, premultiplied); absent when the screen could not be read.
    std::optional<QImage> image;

    bool operator==(const CapturedRegion&) const = default;
};

// The rectangle rounded outwards to whole numbers: origin down, far edges up.
QRectF integralRect(const QRectF& rect);

// Turns a selection on one screen into the pixels to cut out of that screen's image.
struct CaptureOverlayScreenPlacement {
    // The screen's frame in points; only its size is used.
    QRectF screenFrame;

    // The selection (view space, points) scaled by the image's own pixels per point and
    // rounded outwards. No clamping: cutting it to the image is the crop's job. A frame
    // without area gives the empty rectangle.
    QRectF pixelCropRect(const QRectF& selection, const QSize& imageSize) const;
};

// An independent 8-bit RGBA copy of the part of `screenImage` inside `pixelRect`; nothing
// when the two do not overlap or the image is null.
std::optional<QImage> cropScreenImage(const QImage& screenImage, const QRectF& pixelRect);

} // namespace vellomark
