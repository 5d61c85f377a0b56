#pragma once

#include <QImage>
#include <QSize>

namespace vellomark {

// An image made ready for the recogniser: 8-bit grey, dark text on a light background,
// small text enlarged.
struct PreparedRecognitionImage {
    QImage image;
    // How much larger `image` is than the original.
    double scale = 1;
    // Screen resolution (96 pixels per inch) times `scale`.
    int pixelsPerInch = 96;
    // The original was light text on a dark background and was inverted.
    bool inverted = false;
    // The typical height of a text line in the original, in pixels; 0 when none was found.
    int estimatedLineHeight = 0;
};

// The grey level that covers most of the image (its background).
int dominantGreyLevel(const QImage& grey);

// The median height, in pixels, of the horizontal bands of rows that hold ink (pixels
// clearly different from `backgroundLevel`); 0 when the image has no such band.
int estimateTextLineHeight(const QImage& grey, int backgroundLevel);

// How much to enlarge an image whose lines are `lineHeight` pixels high: 1 for ordinary
// and unknown heights, more for small text.
double recognitionUpscaleFactor(int lineHeight);

// Grey, inverted when the background is dark, enlarged by recognitionUpscaleFactor times
// `extraScale` (within the size limit). A null image gives a null result.
PreparedRecognitionImage prepareImageForRecognition(const QImage& image, double extraScale = 1);

} // namespace vellomark
