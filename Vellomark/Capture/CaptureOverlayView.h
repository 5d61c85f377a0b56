#pragma once

#include "Capture/CaptureOverlayDisplay.h"
#include "Capture/CaptureOverlayKeyboardFraming.h"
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
//
// The keyboard frames the same rectangle: the arrow keys move a crosshair, Shift with them
// frames an area from it (CaptureOverlayKeyboardFraming), Return captures the area shown and
// nothing else, Escape cancels. Tab walks from the screen area to the cancel button and the
// help circle, which shows the keyboard instructions. A screen reader finds a dialog named
// for the selection, described by the instructions, holding the two buttons.
class CaptureOverlayView final : public QWidget {
    Q_OBJECT
public:
    // Where the keyboard is inside the overlay.
    enum class KeyboardFocus { area, cancel, help };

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

    // The keyboard's crosshair and area; none before the first arrow key.
    const std::optional<CaptureOverlayKeyboardFraming>& keyboardFraming() const { return keyboard_; }
    KeyboardFocus keyboardFocus() const { return focus_; }
    // The card of keyboard instructions is shown (after the help circle was pressed, or
    // Return with no area framed).
    bool showsKeyboardHelp() const { return showsKeyboardHelp_; }
    // Return found no area to capture; the card says so first.
    bool showsNoAreaNotice() const { return showsNoAreaNotice_; }

    // The texts of the overlay, in the overlay's language.
    static QString accessibleTitle(const AppCopy& copy);
    static QString instructions(const AppCopy& copy);
    static QString keyboardInstructions(const AppCopy& copy);
    static QString noAreaNotice(const AppCopy& copy);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void cancelSelection();
    void exposeToScreenReaders();
    // Moves the crosshair or the area for an arrow key; false for any other key.
    bool frameWithArrowKey(const QKeyEvent& event);
    // Return or Enter on the screen area: captures the framed area, or says there is none.
    void captureFramedArea();
    void toggleKeyboardHelp();
    void setKeyboardFocus(KeyboardFocus focus);
    QString accessibleValue() const;
    void drawCrosshair(QPainter& painter, const QPointF& point) const;
    void drawKeyboardHelp(QPainter& painter) const;
    void drawKeyboardFocus(QPainter& painter, const CaptureOverlayLayout& layout) const;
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
    std::optional<CaptureOverlayKeyboardFraming> keyboard_;
    KeyboardFocus focus_ = KeyboardFocus::area;
    bool showsKeyboardHelp_ = false;
    bool showsNoAreaNotice_ = false;
};

} // namespace vellomark
