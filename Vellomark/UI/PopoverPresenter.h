#pragma once

#include "UI/WindowOverlay.h"

#include <QPointer>

namespace vellomark::ui {

// How a popover looks.
struct PopoverOptions {
    qreal cornerRadius = 12;
    // Space between the anchor and the tip of the arrow.
    qreal gap = 4;
    qreal arrowWidth = 18;
    qreal arrowHeight = 8;
    // Space between the bubble's edge and its content.
    int padding = 12;
    // The bubble keeps this distance from the window's edges.
    int windowMargin = 8;
};

// A popover anchored under its control: a white bubble with an arrow pointing at the middle of
// the control's bottom edge, drawn inside the control's window (no extra top-level window, so
// no compositor is needed). When there is not enough room below the control it opens above,
// pointing up at it. A click anywhere outside the bubble or Escape closes it (the click is
// used up), as does close(); `closed` fires and the popover and its content are deleted.
//
// The keyboard goes into the bubble when it opens (its first field, else its first button) and
// Tab stays inside it. Escape gives the focus back to what had it, with the focus ring. A screen
// reader hears a dialog named after the content's accessible name.
class PopoverPresenter : public WindowOverlay {
    Q_OBJECT
public:
    // Takes ownership of `content`.
    static PopoverPresenter* show(QWidget* anchor, QWidget* content, const PopoverOptions& options = {});

    QWidget* anchor() const { return anchor_; }
    QWidget* content() const { return content_; }
    // The bubble's body (without arrow) in the window's coordinates.
    QRect bubbleGeometry() const;
    // Where the arrow's tip touches, in the window's coordinates.
    QPointF arrowTip() const { return arrowTip_; }
    bool opensAbove() const { return above_; }

    void close();
    // Places the bubble again (done when the window or the control moves or changes size).
    void relayout() override;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PopoverPresenter(QWidget* window, QWidget* anchor, QWidget* content, const PopoverOptions& options);
    void finish(bool byKeyboard);
    QPainterPath bubblePath() const;

    QPointer<QWidget> anchor_;
    QPointer<QWidget> content_;
    PopoverOptions options_;
    QRectF body_;
    QPointF arrowTip_;
    bool above_ = false;
};

} // namespace vellomark::ui
