#pragma once

#include <QImage>
#include <QMargins>
#include <QRect>

class QPainter;

namespace vellomark::ui {

// An image that draws at any size at least as large as its border: the four corners as they
// are, the edges stretched along their length and the middle stretched both ways, each pixel
// of the stretched parts repeated (never blended with its neighbours). A frame or a shadow
// whose sides stay the same along their middle keeps a small image this way in place of one
// as large as what it frames.
class NinePatch {
public:
    NinePatch() = default;
    // `border`, in the image's pixels, is the width of the left and right columns and the
    // height of the top and bottom rows that are drawn as they are. A border that leaves no
    // middle in the image counts as none: the whole image stretches.
    NinePatch(QImage image, QMargins border);

    bool isNull() const { return image_.isNull(); }
    const QImage& image() const { return image_; }
    const QMargins& border() const { return border_; }

    // Draws the patch over `target`, in the painter's coordinates; the image's device pixel
    // ratio converts between them and its pixels. Parts meet without seams when the target's
    // edges fall on whole pixels of the image. A target smaller than the border gets the
    // whole image scaled down.
    void draw(QPainter& painter, const QRect& target) const;

private:
    QImage image_;
    QMargins border_;
};

} // namespace vellomark::ui
