#pragma once

#include "Platform/TextRecognitionEngine.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

namespace vellomark {

// An image made ready for the recogniser: 8-bit grey, dark text on a light background,
// small text enlarged, and surrounded by a margin of its own background colour.
struct PreparedRecognitionImage {
    QImage image;
    // How much larger the original appears in `image`.
    double scale = 1;
    // Screen resolution (96 pixels per inch) times `scale`.
    int pixelsPerInch = 96;
    // The original was light text on a dark background and was inverted.
    bool inverted = false;
    // The typical height of a text line in the original, in pixels; 0 when none was found.
    int estimatedLineHeight = 0;
    // Where the (enlarged) original lies in `image`. Around it is the margin: a region
    // dragged tightly around its text has glyphs touching its edges, and the recogniser
    // misreads text that touches the edge of its image.
    QRect content;
    // The size of the original image.
    QSize originalSize;

    // A box in pixels of `image` as a box in pixels of the original image: the margin
    // taken off, the enlargement undone and clipped to the original; empty when nothing of
    // it lies on the original.
    QRect boxInOriginal(const QRect& box) const;
    // The engine's lines on `image`, with their boxes and their words' boxes in pixels of
    // the original image.
    std::vector<RecognizedLine> linesInOriginal(std::vector<RecognizedLine> lines) const;
};

// The grey level that covers most of the image (its background).
int dominantGreyLevel(const QImage& grey);

// The most common grey level of the image's outermost rows and columns: the background
// that the margin continues.
int borderGreyLevel(const QImage& grey);

// The median height, in pixels, of the horizontal bands of rows that hold ink (pixels
// clearly different from `backgroundLevel`); 0 when the image has no such band.
int estimateTextLineHeight(const QImage& grey, int backgroundLevel);

// How much to enlarge an image whose lines are `lineHeight` pixels high: 1 for ordinary
// and unknown heights, more for small text.
double recognitionUpscaleFactor(int lineHeight);

// The width of the margin around an image whose lines are `lineHeight` pixels high after
// enlargement (0 when unknown).
int recognitionMargin(int lineHeight);

// Grey, inverted when the background is dark, enlarged by recognitionUpscaleFactor times
// `extraScale` (within the size limit), then framed by a margin in the colour of its
// border. A null image gives a null result.
PreparedRecognitionImage prepareImageForRecognition(const QImage& image, double extraScale = 1);

} // namespace vellomark
