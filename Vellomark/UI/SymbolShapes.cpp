/*
 * Renders SVG icons into coverage images and keeps each result under a text key. prepare() stores
 * a future first and then queues the job that fulfils it; shape() waits for such a future or
 * renders on the calling thread. mutex_ guards the table and is not held while rendering or
 * waiting, so one slow icon does not block the others.
 */
#include "UI/SymbolShapes.h"

#include "UI/Symbols.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QThreadPool>

#include <cmath>
#include <vector>

namespace vellomark::ui {

namespace {

// Strokes grow by whole pixels of the enlarged image, so a factor of 4 allows steps of a quarter
// of a device pixel.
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
    // Regular and any other weight not listed leave the icon as it was drawn.
    default:
        return 0.0;
    }
}

// Grows the opaque parts of an ARGB32-premultiplied image by `radius` pixels (a round kernel).
QImage dilate(const QImage& source, int radius)
{
    if (radius <= 0) {
        return source;
    }
    const int w = source.width();
    const int h = source.height();
    // The new image starts with undefined contents; the loops below write every pixel.
    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<std::pair<int, int>> offsets;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            // Keeps the offsets inside a disc. Radius 1 gives five: the pixel itself and its four
            // direct neighbours.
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
            // Each output pixel takes the highest alpha found under the disc, and 255 ends the
            // search because nothing can exceed it. The colour is dropped, since only the coverage
            // matters for tinting.
            int best = 0;
            for (const auto& [dx, dy] : offsets) {
                const int sx = x + dx;
                const int sy = y + dy;
                // Neighbours outside the image count as transparent.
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

bool validSize(qreal size, qreal devicePixelRatio)
{
    // The comparisons reject NaN as well as zero and negative values; infinity needs its own test
    // because the size is later converted to an int.
    return size > 0 && std::isfinite(size) && devicePixelRatio > 0 && std::isfinite(devicePixelRatio);
}

QString shapeKey(const QString& name, qreal size, FontWeight weight, qreal devicePixelRatio)
{
    // QString::number() writes six significant digits, so sizes that differ only beyond those
    // share one shape.
    return name + QLatin1Char('|') + QString::number(size) + QLatin1Char('|') +
           QString::number(static_cast<int>(weight)) + QLatin1Char('|') + QString::number(devicePixelRatio);
}

// Draws the icon at four times the size, thickens its strokes by the weight and scales it
// down. A renderer of its own makes this safe on any thread.
QImage makeShape(const QString& resource, bool filled, qreal size, FontWeight weight, qreal devicePixelRatio)
{
    QSvgRenderer renderer(resource);
    if (!renderer.isValid()) {
        return {};
    }
    // Rounded up so that a fractional size still fits: 13 points at a ratio of 1.5 is 19.5, which
    // gives a side of 20 and an enlarged side of 80.
    const int side = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
    const int bigSide = side * kSupersampling;
    QImage big(bigSide, bigSide, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read below.
        QPainter painter(&big);
        painter.setRenderHint(QPainter::Antialiasing);
        // Keep the icon's proportions inside the square.
        QSizeF natural = renderer.viewBoxF().size();
        // An SVG without a usable view box is treated as square, because an empty size has no
        // proportions to keep.
        if (natural.isEmpty()) {
            natural = QSizeF(1, 1);
        }
        // A 24 × 12 view box in a square of 80 becomes 80 × 40 and starts 20 from the top.
        const QSizeF fitted = natural.scaled(QSizeF(bigSide, bigSide), Qt::KeepAspectRatio);
        const QRectF target((bigSide - fitted.width()) / 2, (bigSide - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        renderer.render(&painter, target);
    }
    // Filled symbols keep their cut-outs: only outlined ones get heavier strokes.
    const int growth =
        filled
            ? 0
            : static_cast<int>(std::round(strokeGrowth(weight) * size * devicePixelRatio * kSupersampling));
    // Thickening comes before scaling down, so that the smooth scaling also softens the new edges.
    const QImage shape =
        dilate(big, growth).scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool isFilled(const QString& name)
{
    return name.endsWith(QLatin1String(".fill"));
}

} // namespace

SymbolShapes::SymbolShapes() : workers_(std::make_unique<QThreadPool>())
{
    workers_->setMaxThreadCount(2);
}

SymbolShapes::~SymbolShapes()
{
    workers_->waitForDone();
}

SymbolShapes& SymbolShapes::shared()
{
    // Created on first use; the language makes this initialisation happen once even with several
    // threads.
    static SymbolShapes shapes;
    return shapes;
}

void SymbolShapes::finishPrepared()
{
    shared().workers_->waitForDone();
}

void SymbolShapes::prepare(const QString& name, qreal size, FontWeight weight, qreal devicePixelRatio)
{
    // Drawing needs the application object: the shapes being made are finished before it
    // goes away (its destructor runs the post routines first).
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application == nullptr || !validSize(size, devicePixelRatio)) {
        return;
    }
    // Only the shared instance registers, since the routine waits for that instance's workers. Qt
    // drops its post routines once they have run, so a later application object needs a
    // registration of its own; the QPointer turns null with the old object, so a new one at the
    // same address is still noticed.
    if (this == &shared() && finishedBefore_ != application) {
        finishedBefore_ = application;
        qAddPostRoutine(&SymbolShapes::finishPrepared);
    }
    const QString resource = symbolResourcePath(name);
    if (resource.isEmpty()) {
        return;
    }
    const QString key = shapeKey(name, size, weight, devicePixelRatio);
    // A promise cannot be copied, but the pool stores its job as a copyable function, hence the
    // shared pointer.
    auto made = std::make_shared<std::promise<QImage>>();
    {
        // Lookup and insertion share one lock, so two callers cannot queue the same shape. The
        // entry exists before the job starts, which lets shape() wait for it at once.
        std::lock_guard lock(mutex_);
        if (shapes_.contains(key)) {
            return;
        }
        shapes_.insert(key, made->get_future().share());
    }
    // The job captures values and the promise but not this object, so it needs no lock.
    workers_->start([made, resource, filled = isFilled(name), size, weight, devicePixelRatio] {
        try {
            made->set_value(makeShape(resource, filled, size, weight, devicePixelRatio));
        } catch (...) {
            // An exception leaving a pool thread would end the program. It travels through the
            // future instead and is caught in shape().
            made->set_exception(std::current_exception());
        }
    });
}

QImage SymbolShapes::shape(const QString& name, qreal size, FontWeight weight, qreal devicePixelRatio)
{
    if (!validSize(size, devicePixelRatio)) {
        return {};
    }
    const QString key = shapeKey(name, size, weight, devicePixelRatio);
    std::shared_future<QImage> known;
    {
        std::lock_guard lock(mutex_);
        // A missing key yields an invalid future. The copy lets the wait below happen without the
        // lock.
        known = shapes_.value(key);
    }
    if (known.valid()) {
        try {
            return known.get();
        } catch (...) {
            // Not made ahead after all (out of memory on the worker): made here below.
        }
    }
    const QString resource = symbolResourcePath(name);
    // Two threads may get here for the same key; both draw the same image and the later insertion
    // stays. The insertion also replaces a failed future and remembers the null image of an
    // unknown name.
    const QImage made =
        resource.isEmpty() ? QImage() : makeShape(resource, isFilled(name), size, weight, devicePixelRatio);
    std::promise<QImage> done;
    done.set_value(made);
    std::lock_guard lock(mutex_);
    shapes_.insert(key, done.get_future().share());
    return made;
}

} // namespace vellomark::ui
