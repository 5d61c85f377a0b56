#include "Capture/OCRImagePreparation.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vellomark {

namespace {

// Small screen text is read better enlarged. Measured with the recognition benchmark
// (bench/ocr_bench --sweep) on rendered English, Chinese and mixed lines: at 10 to 12 px
// the character error rate fell from 0.08, 0.13 and 0.02 at the original size to about
// 0.01 at twice the size, while from 14 px up enlarging gained nothing and at four times
// the size large text got worse. Lines lower than this are therefore doubled (tripled when
// tinier still); the others are read as they are.
constexpr int kSmallLineHeight = 14;
// Pixels per inch of screen content at a device pixel ratio of 1.
constexpr double kScreenPixelsPerInch = 96;
constexpr int kTinyLineHeight = 8;
// Upscaling stops before the image grows past this many pixels or this side length.
constexpr double kMaximumPixels = 24.0 * 1024 * 1024;
constexpr int kMaximumSide = 16384;
// How far from the background a grey level must be to count as ink.
constexpr int kInkContrast = 64;
// Bands lower than this are rules and borders, not text.
constexpr int kMinimumBandHeight = 4;
// The margin around the prepared image: half a line, at least this many pixels. Measured on
// rendered English, Chinese and mixed lines (10 to 48 px, light and dark) cut tightly to
// their glyphs: the character error rate fell from 0.38 without a margin to 0.02 with one
// of 8 to 16 pixels or half a line, and wider margins gained nothing.
constexpr int kMinimumMargin = 12;

QImage toGrey(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8) {
        return image;
    }
    if (image.hasAlphaChannel()) {
        // Transparent parts read as white paper, not as black.
        QImage flattened(image.size(), QImage::Format_RGB32);
        flattened.fill(Qt::white);
        QPainter painter(&flattened);
        painter.drawImage(0, 0, image);
        painter.end();
        return flattened.convertToFormat(QImage::Format_Grayscale8);
    }
    return image.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace

int dominantGreyLevel(const QImage& grey)
{
    std::array<qint64, 256> histogram{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            ++histogram[row[x]];
        }
    }
    return static_cast<int>(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
}

int borderGreyLevel(const QImage& grey)
{
    std::array<qint64, 256> histogram{};
    const int width = grey.width();
    const int height = grey.height();
    for (const int y : {0, height - 1}) {
        if (y < 0) {
            continue;
        }
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            ++histogram[row[x]];
        }
    }
    for (int y = 1; y + 1 < height; ++y) {
        const uchar* row = grey.constScanLine(y);
        ++histogram[row[0]];
        ++histogram[row[width - 1]];
    }
    return static_cast<int>(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
}

int estimateTextLineHeight(const QImage& grey, int backgroundLevel)
{
    std::vector<int> bands;
    int run = 0;
    const auto closeRun = [&] {
        if (run >= kMinimumBandHeight) {
            bands.push_back(run);
        }
        run = 0;
    };
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        bool ink = false;
        for (int x = 0; x < grey.width() && !ink; ++x) {
            ink = std::abs(row[x] - backgroundLevel) >= kInkContrast;
        }
        if (ink) {
            ++run;
        } else {
            closeRun();
        }
    }
    closeRun();
    if (bands.empty()) {
        return 0;
    }
    std::nth_element(bands.begin(), bands.begin() + static_cast<std::ptrdiff_t>(bands.size() / 2),
                     bands.end());
    return bands[bands.size() / 2];
}

double recognitionUpscaleFactor(int lineHeight)
{
    if (lineHeight <= 0 || lineHeight >= kSmallLineHeight) {
        return 1;
    }
    return lineHeight <= kTinyLineHeight ? 3 : 2;
}

int recognitionMargin(int lineHeight)
{
    return std::max(kMinimumMargin, lineHeight / 2);
}

QRect PreparedRecognitionImage::boxInOriginal(const QRect& box) const
{
    if (box.isEmpty() || content.isEmpty() || originalSize.isEmpty()) {
        return {};
    }
    // Box edges lie between pixels: left and top edges round down, right and bottom ones
    // up, so the box keeps covering what it covered; the slack keeps edges that map exactly
    // from moving by a pixel through floating-point error.
    constexpr double kSlack = 1e-6;
    const double horizontal = static_cast<double>(originalSize.width()) / content.width();
    const double vertical = static_cast<double>(originalSize.height()) / content.height();
    const auto lower = [](double edge) { return static_cast<int>(std::floor(edge + kSlack)); };
    const auto upper = [](double edge) { return static_cast<int>(std::ceil(edge - kSlack)); };
    const int left = lower((box.x() - content.x()) * horizontal);
    const int top = lower((box.y() - content.y()) * vertical);
    const int right = upper((box.x() + box.width() - content.x()) * horizontal);
    const int bottom = upper((box.y() + box.height() - content.y()) * vertical);
    if (right <= left || bottom <= top) {
        return {};
    }
    return QRect(left, top, right - left, bottom - top).intersected(QRect(QPoint(0, 0), originalSize));
}

std::vector<RecognizedLine> PreparedRecognitionImage::linesInOriginal(std::vector<RecognizedLine> lines) const
{
    for (auto& line : lines) {
        line.box = boxInOriginal(line.box);
        for (auto& word : line.words) {
            word.box = boxInOriginal(word.box);
        }
    }
    return lines;
}

PreparedRecognitionImage prepareImageForRecognition(const QImage& image, double extraScale)
{
    PreparedRecognitionImage prepared;
    if (image.isNull()) {
        return prepared;
    }
    QImage grey = toGrey(image);
    int background = dominantGreyLevel(grey);
    if (background < 128) {
        grey.invertPixels();
        background = 255 - background;
        prepared.inverted = true;
    }
    prepared.estimatedLineHeight = estimateTextLineHeight(grey, background);
    double scale = recognitionUpscaleFactor(prepared.estimatedLineHeight) * std::max(extraScale, 1.0);
    const double area = static_cast<double>(grey.width()) * grey.height();
    const double longest = std::max(grey.width(), grey.height());
    scale = std::min({scale, std::sqrt(kMaximumPixels / area), kMaximumSide / longest});
    if (scale > 1.0) {
        const QSize size(static_cast<int>(std::lround(grey.width() * scale)),
                         static_cast<int>(std::lround(grey.height() * scale)));
        grey = grey.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        prepared.scale = static_cast<double>(size.width()) / image.width();
    }
    prepared.pixelsPerInch = static_cast<int>(std::lround(kScreenPixelsPerInch * prepared.scale));
    prepared.originalSize = image.size();

    const int margin =
        recognitionMargin(static_cast<int>(std::lround(prepared.estimatedLineHeight * prepared.scale)));
    const int level = borderGreyLevel(grey);
    prepared.image = QImage(grey.width() + 2 * margin, grey.height() + 2 * margin, QImage::Format_Grayscale8);
    prepared.image.fill(QColor(level, level, level));
    for (int y = 0; y < grey.height(); ++y) {
        std::copy_n(grey.constScanLine(y), grey.width(), prepared.image.scanLine(y + margin) + margin);
    }
    prepared.content = QRect(margin, margin, grey.width(), grey.height());
    return prepared;
}

} // namespace vellomark
