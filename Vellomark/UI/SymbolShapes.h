#pragma once

#include "UI/Fonts.h"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QString>

#include <future>
#include <memory>
#include <mutex>

class QThreadPool;

namespace vellomark::ui {

// The shapes of the bundled symbols (their coverage, before any tint), made once for each
// name, size, weight and device pixel ratio. A view that will draw a symbol soon can have
// its shape made ahead on a worker thread, so that its first frame only tints it.
class SymbolShapes {
public:
    SymbolShapes();
    ~SymbolShapes();
    SymbolShapes(const SymbolShapes&) = delete;
    SymbolShapes& operator=(const SymbolShapes&) = delete;

    // The shapes that symbolImage() and paintSymbol() draw.
    static SymbolShapes& shared();

    // Starts making the shape on a worker thread, unless it is made or being made.
    void prepare(const QString& name, qreal size, FontWeight weight, qreal devicePixelRatio);
    // The shape, `size` points square at `devicePixelRatio` (waiting for one being made
    // ahead, else made here); a null image for an unknown name or a size that is not positive.
    QImage shape(const QString& name, qreal size, FontWeight weight, qreal devicePixelRatio);

private:
    // Waits for the shapes the shared instance is making.
    static void finishPrepared();

    std::mutex mutex_;
    QHash<QString, std::shared_future<QImage>> shapes_;
    std::unique_ptr<QThreadPool> workers_;
    // The application object whose end waits for the shared instance's workers.
    QPointer<QGuiApplication> finishedBefore_;
};

} // namespace vellomark::ui
