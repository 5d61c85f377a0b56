#include "UI/AlphaSurface.h"

#include "Platform/OverlayWindowSupport.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace vellomark::ui {

namespace {

// Fills an opaque window's background under what it draws while nothing blends its surface
// with the screen: the window is asked afresh each time it is shown.
class OpaqueBackground final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show) {
            blended_ = desktopCompositingAvailable();
        } else if (event->type() == QEvent::Paint && !blended_) {
            // Before the window's own drawing: what it draws over its surface is laid over the
            // colour, never over clear pixels that the screen would show dark.
            QPainter painter(window);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            const QBrush fill = window->palette().brush(QPalette::Window);
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region()) {
                painter.fillRect(rect, fill);
            }
        }
        return false;
    }

private:
    bool blended_ = true;
};

} // namespace

void useAlphaSurface(QWidget* window, bool opaque)
{
    if (window == nullptr) {
        return;
    }
    window->setAttribute(Qt::WA_TranslucentBackground);
    // The attribute turns the background fill off; an opaque window fills it again, over the
    // cleared surface.
    window->setAutoFillBackground(opaque);
    if (opaque) {
        window->installEventFilter(new OpaqueBackground(window));
    }
}

} // namespace vellomark::ui
