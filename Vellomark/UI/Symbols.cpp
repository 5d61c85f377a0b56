#include "UI/Symbols.h"

#include "UI/VellomarkUi.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <memory>
#include <vector>

namespace vellomark::ui {

namespace {

const QString kSymbolPrefix = QStringLiteral(":/vellomark/symbols/");
constexpr int kSupersampling = 4;

// How far each weight thickens the strokes of an icon, as a fraction of the symbol's size.
qreal strokeGrowth(FontWeight weight)
{
    switch (weight) {
    case FontWeight::medium:
        return 0.012;
    case FontWeight::semibold:
        return 0.022;
    case FontWeight::bold:
        return 0.035;
    case FontWeight::heavy:
        return 0.048;
    case FontWeight::black:
        return 0.06;
    default:
        return 0.0;
    }
}

QSvgRenderer* rendererFor(const QString& name)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    const auto found = renderers.constFind(name);
    if (found != renderers.constEnd()) {
        return found->get();
    }
    const QString path = symbolResourcePath(name);
    std::shared_ptr<QSvgRenderer> renderer;
    if (!path.isEmpty()) {
        renderer = std::make_shared<QSvgRenderer>(path);
        if (!renderer->isValid()) {
            renderer.reset();
        }
    }
    renderers.insert(name, renderer);
    return renderer.get();
}

// Grows the opaque parts of an ARGB32-premultiplied image by `radius` pixels (a round kernel).
QImage dilate(const QImage& source, int radius)
{
    if (radius <= 0) {
        return source;
    }
    const int w = source.width();
    const int h = source.height();
    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<std::pair<int, int>> offsets;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (dx * dx + dy * dy <= radius * radius) {
                offsets.emplace_back(dx, dy);
            }
        }
    }
    std::vector<const QRgb*> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        rows[static_cast<std::size_t>(y)] = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    }
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int best = 0;
            for (const auto& [dx, dy] : offsets) {
                const int sx = x + dx;
                const int sy = y + dy;
                if (sx < 0 || sy < 0 || sx >= w || sy >= h) {
                    continue;
                }
                best = std::max(best, qAlpha(rows[static_cast<std::size_t>(sy)][sx]));
                if (best == 255) {
                    break;
                }
            }
            out[x] = qRgba(0, 0, 0, best);
        }
    }
    return result;
}

} // namespace

QString symbolResourcePath(const QString& name)
{
    initialiseVellomarkUi();
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        return {};
    }
    const QString path = kSymbolPrefix + name + QStringLiteral(".svg");
    return QFile::exists(path) ? path : QString();
}

bool hasSymbol(const QString& name)
{
    return !symbolResourcePath(name).isEmpty();
}

QStringList symbolNames()
{
    initialiseVellomarkUi();
    QStringList names;
    const QStringList files =
        QDir(kSymbolPrefix).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        names << file.chopped(4);
    }
    return names;
}

QImage symbolImage(const QString& name, qreal size, const QColor& tint, FontWeight weight,
                   qreal devicePixelRatio)
{
    if (!(size > 0) || !std::isfinite(size) || !(devicePixelRatio > 0)) {
        return {};
    }
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(name)
                            .arg(size)
                            .arg(static_cast<int>(weight))
                            .arg(tint.rgba64().toArgb32())
                            .arg(devicePixelRatio);
    static QCache<QString, QImage> cache(400);
    if (const QImage* cached = cache.object(key)) {
        return *cached;
    }
    QSvgRenderer* renderer = rendererFor(name);
    if (renderer == nullptr) {
        return {};
    }
    const int side = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
    const int bigSide = side * kSupersampling;
    QImage big(bigSide, bigSide, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    {
        QPainter painter(&big);
        painter.setRenderHint(QPainter::Antialiasing);
        // Keep the icon's proportions inside the square.
        QSizeF natural = renderer->viewBoxF().size();
        if (natural.isEmpty()) {
            natural = QSizeF(1, 1);
        }
        const QSizeF fitted = natural.scaled(QSizeF(bigSide, bigSide), Qt::KeepAspectRatio);
        const QRectF target((bigSide - fitted.width()) / 2, (bigSide - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        renderer->render(&painter, target);
    }
    // Filled symbols keep their cut-outs: only outlined ones get heavier strokes.
    const bool filled = name.endsWith(QLatin1String(".fill"));
    const int growth =
        filled
            ? 0
            : static_cast<int>(std::round(strokeGrowth(weight) * size * devicePixelRatio * kSupersampling));
    QImage shape = dilate(big, growth).scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    shape = shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&shape);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(shape.rect(), tint);
    }
    shape.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, new QImage(shape));
    return shape;
}

void paintSymbol(QPainter& painter, const QRectF& frame, const QString& name, qreal size, const QColor& tint,
                 FontWeight weight)
{
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage image = symbolImage(name, size, tint, weight, dpr);
    if (image.isNull()) {
        return;
    }
    const QSizeF logical(image.width() / dpr, image.height() / dpr);
    const QPointF topLeft(frame.center().x() - logical.width() / 2,
                          frame.center().y() - logical.height() / 2);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(topLeft, logical), image);
    painter.restore();
}

SymbolView::SymbolView(QWidget* parent) : QWidget(parent)
{
}

SymbolView::SymbolView(const QString& name, qreal size, const QColor& tint, FontWeight weight, QSize frame,
                       QWidget* parent)
    : QWidget(parent), name_(name), size_(size), tint_(tint), weight_(weight)
{
    setFixedSize(frame);
}

void SymbolView::setSymbol(const QString& name)
{
    if (name_ != name) {
        name_ = name;
        update();
    }
}

void SymbolView::setSymbolSize(qreal size)
{
    size_ = size;
    update();
}

void SymbolView::setTint(const QColor& tint)
{
    tint_ = tint;
    update();
}

void SymbolView::setWeight(FontWeight weight)
{
    weight_ = weight;
    update();
}

QSize SymbolView::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSymbol(painter, rect(), name_, size_, tint_, weight_);
}

} // namespace vellomark::ui
