#pragma once

#include <QRectF>
#include <QWidget>

#include <functional>

namespace vellomark {

class StatusIslandFloatingView;

// Fills the island's panel and hosts its content. It knows the island's rectangle in the
// panel (the hit-test frame): the pointer entering, leaving or moving over the panel is
// reported as inside or outside that rectangle. Outside it the panel takes no clicks (its
// input region, set by the controller).
class StatusIslandHostingView final : public QWidget {
    Q_OBJECT
public:
    explicit StatusIslandHostingView(QWidget* parent = nullptr);

    void setRootView(StatusIslandFloatingView* rootView);
    StatusIslandFloatingView* rootView() const { return rootView_; }

    QRectF hitTestFrame() const { return hitTestFrame_; }
    void setHitTestFrame(const QRectF& frame) { hitTestFrame_ = frame; }
    double hitTestSlop() const { return hitTestSlop_; }
    void setHitTestSlop(double slop) { hitTestSlop_ = slop; }
    // Whether a point in the view's coordinates lies in the hit-test frame grown by the slop.
    bool isPointInsideHitTestFrame(const QPointF& point) const;

    std::function<void(bool isInside)> onHoverStateChanged;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void report(bool isInside);

    StatusIslandFloatingView* rootView_ = nullptr;
    QRectF hitTestFrame_;
    double hitTestSlop_ = 0;
};

} // namespace vellomark
