#pragma once

#include "Capture/CaptureOverlayDisplay.h"
#include "Capture/CaptureOverlayLayout.h"
#include "Core/AppCopy.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace vellomark {

class ScreenCaptureSelectionSession;

// The selection overlay of one screen: a window covering the screen that shows the screen
// as it was when the capture began, dimmed, and lets the user drag out a rectangle.
// Geometry is in view space: points, origin at the top-left of the screen.
class CaptureOverlayView final : public QWidget {
    Q_OBJECT
public:
    // `background` is the screen's snapshot (device pixels); a null image leaves the
    // overlay dark.
    CaptureOverlayView(const CaptureOverlayDisplay& display, ScreenCaptureSelectionSession* session,
                       const AppCopy& copy, const QImage& background);

    const CaptureOverlayDisplay& display() const { return display_; }
    std::optional<QPointF> dragStart() const { return dragStart_; }
    std::optional<QPointF> dragCurrent() const { return dragCurrent_; }
    QRectF selectionRect() const { return selectionRect_; }
    CaptureOverlayLayout overlayLayout() const;
    // Device pixels per point used by the size badge.
    qreal badgeScaleFactor() const;

    // The rectangle spanned by two points.
    static QRectF normalizedSelection(const QPointF& a, const QPointF& b);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void cancelSelection();
    void drawPromptCard(QPainter& painter, const QRectF& rect) const;
    void drawCancelControl(QPainter& painter, const QRectF& rect) const;
    void drawCancelHelpBubble(QPainter& painter, const QRectF& rect) const;
    void drawSizeBadge(QPainter& painter, const QRectF& selection) const;
    void drawLoupe(QPainter& painter, const QRectF& selection) const;
    static void drawElevatedRoundedRect(QPainter& painter, const QRectF& rect, qreal radius,
                                        const QColor& fill);

    QPointer<ScreenCaptureSelectionSession> session_;
    CaptureOverlayDisplay display_;
    AppCopy copy_;
    QImage background_;
    std::optional<QPointF> dragStart_;
    std::optional<QPointF> dragCurrent_;
    QRectF selectionRect_;
};

} // namespace vellomark
