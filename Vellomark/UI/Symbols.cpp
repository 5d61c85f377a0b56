/*
 * Finds bundled icons by name and draws them in a tint. paintSymbol() goes through symbolImage(),
 * which keeps tinted images in a cache of its own and takes untinted shapes from SymbolShapes, so
 * a new tint needs no new rendering. prepareSymbol() fills only the second store. The tinted cache
 * has no lock, so symbolImage() and what calls it must stay on one thread.
 */
#include "UI/Symbols.h"

#include "UI/SymbolShapes.h"
#include "UI/VellomarkUi.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace vellomark::ui {

namespace {

const QString kSymbolPrefix = QStringLiteral(":/vellomark/symbols/");

} // namespace

QString symbolResourcePath(const QString& name)
{
    initialiseVellomarkUi();
    // A slash would let a name point outside the symbol folder.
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
        // Removes ".svg", so "xmark.svg" becomes "xmark", the form the other functions take.
        names << file.chopped(4);
    }
    return names;
}

QImage symbolImage(const QString& name, qreal size, const QColor& tint, FontWeight weight,
                   qreal devicePixelRatio)
{
    // Written as negated comparisons so that NaN is turned away too.
    if (!(size > 0) || !std::isfinite(size) || !(devicePixelRatio > 0)) {
        return {};
    }
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(name)
                            .arg(size)
                            .arg(static_cast<int>(weight))
                            .arg(tint.rgba64().toArgb32())
                            .arg(devicePixelRatio);
    // Each image has the default cost of 1, so the cache holds up to 400 and then drops those used
    // least recently. It owns the images inserted below.
    static QCache<QString, QImage> cache(400);
    if (const QImage* cached = cache.object(key)) {
        return *cached;
    }
    QImage shape = SymbolShapes::shared().shape(name, size, weight, devicePixelRatio);
    if (shape.isNull()) {
        return {};
    }
    {
        QPainter painter(&shape);
        // SourceIn keeps the shape's alpha and takes the colour from the tint: a pixel with alpha
        // 128 under an opaque tint ends up as the tint at about half strength. The painter works
        // on a detached copy, so the stored shape stays untinted.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(shape.rect(), tint);
    }
    // Set after tinting, so that the fill works in device pixels, and before the insertion, so
    // that the cached copy carries the ratio as well.
    shape.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, new QImage(shape));
    return shape;
}

void prepareSymbol(const QString& name, qreal size, FontWeight weight)
{
    // A window on a screen with another ratio asks for a different key, and its shape is then made
    // at the first paint.
    const QScreen* screen = QGuiApplication::primaryScreen();
    SymbolShapes::shared().prepare(name, size, weight, screen != nullptr ? screen->devicePixelRatio() : 1.0);
}

void paintSymbol(QPainter& painter, const QRectF& frame, const QString& name, qreal size, const QColor& tint,
                 FontWeight weight)
{
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage image = symbolImage(name, size, tint, weight, dpr);
    if (image.isNull()) {
        return;
    }
    // Taken from the image rather than from `size`, because the pixel side was rounded up: 13
    // points at 1.5 gives 20 pixels, drawn 13.33 wide so that the pixels are not rescaled.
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
    prepareSymbol(name_, size_, weight_);
}

void SymbolView::setSymbol(const QString& name)
{
    // The new symbol is not prepared ahead; unless its shape is already known, it is made during
    // the next paint.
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
    // Rounded up so the symbol is not cut off: a size of 12.5 asks for 13.
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSymbol(painter, rect(), name_, size_, tint_, weight_);
}

} // namespace vellomark::ui
