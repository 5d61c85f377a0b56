#include "UI/Fonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace vellomark::ui {

namespace {

constexpr auto kLatinFamily = "Inter";
constexpr auto kChineseFamily = "Noto Sans CJK SC";
constexpr auto kMonospacedFamily = "DejaVu Sans Mono";

qreal logicalDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace

QStringList fontFamilies(FontDesign design)
{
    QStringList families;
    if (design == FontDesign::monospaced) {
        families << QString::fromLatin1(kMonospacedFamily);
    }
    // Inter has no rounded cut; the rounded design keeps the text face.
    families << QString::fromLatin1(kLatinFamily) << QString::fromLatin1(kChineseFamily)
             << QStringLiteral("sans-serif");
    return families;
}

QFont::Weight qtWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::ultraLight:
        return QFont::ExtraLight;
    case FontWeight::thin:
        return QFont::Thin;
    case FontWeight::light:
        return QFont::Light;
    case FontWeight::regular:
        return QFont::Normal;
    case FontWeight::medium:
        return QFont::Medium;
    case FontWeight::semibold:
        return QFont::DemiBold;
    case FontWeight::bold:
        return QFont::Bold;
    case FontWeight::heavy:
        return QFont::ExtraBold;
    case FontWeight::black:
        return QFont::Black;
    }
    return QFont::Normal;
}

QFont systemFont(qreal size, FontWeight weight, FontDesign design)
{
    QFont font;
    font.setFamilies(fontFamilies(design));
    font.setWeight(qtWeight(weight));
    font.setStyleHint(design == FontDesign::monospaced ? QFont::Monospace : QFont::SansSerif);
    font.setHintingPreference(QFont::PreferNoHinting);
    const qreal safeSize = std::isfinite(size) && size > 0 ? size : 13.0;
    if (std::abs(safeSize - std::round(safeSize)) < 1e-6) {
        font.setPixelSize(static_cast<int>(std::round(safeSize)));
    } else {
        // Pixel sizes are whole numbers; a fractional size goes through points at the screen's DPI.
        font.setPointSizeF(safeSize * 72.0 / logicalDpi());
    }
    return font;
}

void openFirstPageFaces(const std::function<bool()>& enough)
{
    // The sizes and weights of the first frame's text past the interface font, in the order
    // the window is built: the sidebar's, the header's, then the list's.
    static constexpr std::pair<int, FontWeight> kFaces[] = {
        {24, FontWeight::bold},   {15, FontWeight::semibold}, {15, FontWeight::medium},
        {28, FontWeight::bold},   {14, FontWeight::bold},     {14, FontWeight::semibold},
        {13, FontWeight::medium}, {11, FontWeight::bold},     {12, FontWeight::bold},
        {15, FontWeight::bold},   {17, FontWeight::bold},     {13, FontWeight::semibold},
    };
    for (const auto& [size, weight] : kFaces) {
        if (enough()) {
            return;
        }
        // Measuring a word opens the face and shapes with it once.
        QFontMetricsF(systemFont(size, weight)).horizontalAdvance(QStringLiteral("Today 0123"));
    }
}

qreal fontSizeInPoints(const QFont& font)
{
    if (font.pixelSize() > 0) {
        return font.pixelSize();
    }
    return font.pointSizeF() * logicalDpi() / 72.0;
}

} // namespace vellomark::ui
