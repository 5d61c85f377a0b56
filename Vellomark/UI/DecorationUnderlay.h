#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace vellomark::ui {

// Draws a widget's decorations (shadow, background shape, a slight growth when hovered) under
// it and past its edges, without changing its size in the layout. The underlay is a sibling
// view that lives on the nearest decoration surface above the target (an ancestor marked with
// markAsDecorationSurface(), one that fills its own background (autoFillBackground), the widget
// a scroll area scrolls, or the window), is stacked just below the target's branch there,
// follows the target's geometry and visibility, and never takes mouse input. Whatever lies
// between it and the target must not paint an opaque background: a widget that paints one in
// its paintEvent marks itself as a decoration surface.
class DecorationUnderlay : public QWidget {
    Q_OBJECT
public:
    // `paint` draws in the underlay's coordinates; `target` is the target's rectangle there.
    using Painter = std::function<void(QPainter& painter, const QRectF& target)>;

    // `overflow` is how far past the target's edges the decorations may reach, in points.
    DecorationUnderlay(QWidget* target, qreal overflow, Painter paint);
    ~DecorationUnderlay() override;

    void setOverflow(qreal overflow);
    QWidget* target() const { return target_; }
    QWidget* surface() const { return parentWidget(); }
    // Re-reads the target's place (also done on every move, resize, show, hide and re-parenting).
    void sync();

    static void markAsDecorationSurface(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* findSurface() const;
    void watchChain();
    // Runs the painter once on a scratch picture, while the new window waits for the display
    // to show it, so that what the painter keeps (a blurred shadow) is made before the
    // first frame instead of during it.
    void prepareFirstPaint();
    void paintWith(QPainter& painter) const;

    QPointer<QWidget> target_;
    qreal overflow_ = 0;
    Painter paint_;
    QList<QPointer<QWidget>> watched_;
    bool painted_ = false;
    bool preparing_ = false;
};

} // namespace vellomark::ui
