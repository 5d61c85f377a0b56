#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QStringList>

#include <vector>

namespace vellomark::test {

// Screen-like text drawn in memory with the Noto CJK font (it covers Latin and Chinese).
struct TextImageSpec {
    QStringList lines;
    int pixelSize = 16;
    // Light text on a dark background instead of dark on light.
    bool dark = false;
    // The canvas size; empty fits the canvas to the text with a margin of one line height.
    QSize canvas{};
    QString family = QStringLiteral("Noto Sans CJK SC");
    // Cut the image to the ink, as a selection dragged tightly around the text: glyphs
    // touch every edge.
    bool cropToInk = false;
};

struct RenderedTextImage {
    QImage image;
    // Each line's box (from the font's metrics), in pixels, top-left origin.
    std::vector<QRect> lineBoxes;
    // The lines joined by line feeds.
    QString text;
};

RenderedTextImage renderTextImage(const TextImageSpec& spec);

// Levenshtein distance between the two texts' code points, divided by the truth's length,
// with all white space removed from both first (so word spacing is not counted).
double characterErrorRate(const QString& recognised, const QString& truth);

} // namespace vellomark::test
