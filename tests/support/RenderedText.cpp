#include "support/RenderedText.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace vellomark::test {

namespace {

// The smallest rectangle holding every pixel that is clearly not `background`.
QRect inkBounds(const QImage& image, const QColor& background)
{
    constexpr int kInkDifference = 48;
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int difference = std::max({std::abs(qRed(row[x]) - background.red()),
                                             std::abs(qGreen(row[x]) - background.green()),
                                             std::abs(qBlue(row[x]) - background.blue())});
            if (difference >= kInkDifference) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

} // namespace

RenderedTextImage renderTextImage(const TextImageSpec& spec)
{
    QFont font(spec.family);
    font.setPixelSize(spec.pixelSize);
    // Unset properties follow the application's font, which the views change (they turn
    // hinting off): the same text would come out differently after a view test ran in the
    // same process.
    font.setHintingPreference(QFont::PreferDefaultHinting);
    const QFontMetrics metrics(font);
    const int lineStep = metrics.lineSpacing() * 13 / 10;
    const int margin = metrics.lineSpacing();
    QSize canvas = spec.canvas;
    if (canvas.isEmpty()) {
        int width = 0;
        for (const auto& line : spec.lines) {
            width = std::max(width, metrics.horizontalAdvance(line));
        }
        canvas = QSize(width + 2 * margin, static_cast<int>(spec.lines.size()) * lineStep + 2 * margin);
    }
    RenderedTextImage rendered;
    rendered.image = QImage(canvas, QImage::Format_RGB32);
    const QColor background = spec.dark ? QColor(30, 31, 36) : QColor(250, 250, 248);
    rendered.image.fill(background);
    QPainter painter(&rendered.image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(spec.dark ? QColor(228, 228, 232) : QColor(24, 24, 28));
    for (qsizetype i = 0; i < spec.lines.size(); ++i) {
        const int baseline = margin + metrics.ascent() + static_cast<int>(i) * lineStep;
        painter.drawText(margin, baseline, spec.lines[i]);
        rendered.lineBoxes.push_back(metrics.boundingRect(spec.lines[i])
                                         .translated(margin, baseline)
                                         .intersected(rendered.image.rect()));
    }
    painter.end();
    rendered.text = spec.lines.join(QLatin1Char('\n'));
    if (spec.cropToInk) {
        const QRect ink = inkBounds(rendered.image, background);
        rendered.image = rendered.image.copy(ink);
        for (QRect& box : rendered.lineBoxes) {
            box = box.translated(-ink.topLeft()).intersected(rendered.image.rect());
        }
    }
    return rendered;
}

double characterErrorRate(const QString& recognised, const QString& truth)
{
    const auto strip = [](const QString& text) {
        std::u32string out;
        for (const char32_t c : text.toUcs4()) {
            if (!QChar::isSpace(c)) {
                out.push_back(c);
            }
        }
        return out;
    };
    const std::u32string a = strip(recognised);
    const std::u32string b = strip(truth);
    if (b.empty()) {
        return a.empty() ? 0.0 : 1.0;
    }
    std::vector<std::size_t> previous(b.size() + 1);
    std::vector<std::size_t> current(b.size() + 1);
    std::iota(previous.begin(), previous.end(), 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return static_cast<double>(previous[b.size()]) / static_cast<double>(b.size());
}

} // namespace vellomark::test
