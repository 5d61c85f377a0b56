/*
 * Scales an image by cutting it into a three by three grid and drawing each cell on its own. The
 * constructor accepts only a border that leaves a middle, and draw() relies on that for its cuts.
 * The sums are done in image pixels and divided by the device pixel ratio to get back to the
 * painter's coordinates.
 */
#include "UI/NinePatch.h"

#include <QPainter>

#include <array>
#include <cmath>

namespace vellomark::ui {

NinePatch::NinePatch(QImage image, QMargins border) : image_(std::move(image))
{
    const bool fits = border.left() >= 0 && border.top() >= 0 && border.right() >= 0 &&
                      border.bottom() >= 0 && border.left() + border.right() < image_.width() &&
                      border.top() + border.bottom() < image_.height();
    // An image 16 pixels wide with 8 on each side has no middle left (8 + 8 is not below 16), so
    // all four margins become zero.
    border_ = fits ? border : QMargins();
}

void NinePatch::draw(QPainter& painter, const QRect& target) const
{
    if (image_.isNull() || target.isEmpty()) {
        return;
    }
    const qreal ratio = image_.devicePixelRatio();
    const QSizeF logical(target.width(), target.height());
    const int width = static_cast<int>(std::lround(logical.width() * ratio));
    const int height = static_cast<int>(std::lround(logical.height() * ratio));
    painter.save();
    // A stretched part repeats its pixels; smoothing would blend in the part beside it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.translate(target.topLeft());
    if (width < border_.left() + border_.right() || height < border_.top() + border_.bottom()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(QPointF(0, 0), logical), image_, QRectF(image_.rect()));
        painter.restore();
        return;
    }
    // Where the columns and rows start, in the image and in the target (in the image's pixels).
    const std::array<int, 4> sourceX{0, border_.left(), image_.width() - border_.right(), image_.width()};
    const std::array<int, 4> sourceY{0, border_.top(), image_.height() - border_.bottom(), image_.height()};
    // For an image 21 wide with side borders of 10 and a target of 100 at ratio 1, the columns
    // start at 0, 10 and 11 in the image and at 0, 10 and 90 here: one pixel fills 80.
    const std::array<int, 4> targetX{0, border_.left(), width - border_.right(), width};
    const std::array<int, 4> targetY{0, border_.top(), height - border_.bottom(), height};
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            // QRect's second corner is inclusive, hence the - 1; QRectF's below is not.
            const QRect source(QPoint(sourceX[column], sourceY[row]),
                               QPoint(sourceX[column + 1] - 1, sourceY[row + 1] - 1));
            const QRectF into(QPointF(targetX[column] / ratio, targetY[row] / ratio),
                              QPointF(targetX[column + 1] / ratio, targetY[row + 1] / ratio));
            // A side without a border is empty, and so is the middle when the target is exactly as
            // large as the borders.
            if (source.isEmpty() || into.isEmpty()) {
                continue;
            }
            painter.drawImage(into, image_, QRectF(source));
        }
    }
    painter.restore();
}

} // namespace vellomark::ui
