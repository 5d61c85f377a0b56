#pragma once

#include <QRectF>
#include <QString>

#include <vector>

namespace vellomark {

// One recognised line.
struct OCRTextBlock {
    // The line as the recogniser read it (not trimmed).
    QString text;
    // 0 to 1.
    double confidence = 0;
    // Where the line is, as fractions of the image's width and height, origin at the
    // image's bottom-left corner, y upwards.
    QRectF boundingBox;

    bool operator==(const OCRTextBlock&) const = default;
};

// The text of a captured region.
struct OCRResult {
    // All lines joined by line feeds, trimmed at both ends.
    QString text;
    // The lines in reading order.
    std::vector<OCRTextBlock> blocks;

    bool operator==(const OCRResult&) const = default;
};

} // namespace vellomark
