#include "Capture/CaptureOverlayView.h"

#include "Capture/ScreenCaptureSelectionSession.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace vellomark {

namespace {

QColor black(qreal alpha)
{
    return QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha));
}

QColor white(qreal alpha)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha));
}

// The interface font at a size in points and a weight.
QFont systemFont(int size, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

// A font whose digits all have the same width, so numbers do not jitter while dragging.
QFont digitsFont(int size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

QSizeF textSize(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).size(Qt::TextSingleLine, text);
}

void drawText(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& colour,
              const QString& text)
{
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

const QColor kTeal(48, 176, 199);

} // namespace

CaptureOverlayView::CaptureOverlayView(const CaptureOverlayDisplay& display,
                                       ScreenCaptureSelectionSession* session, const AppCopy& copy,
                                       const QImage& background)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      session_(session), display_(display), copy_(copy), background_(background)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_OpaquePaintEvent, !background_.isNull());
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setWindowTitle(QStringLiteral("Vellomark"));
    resize(static_cast<int>(display.frame.width()), static_cast<int>(display.frame.height()));
}

CaptureOverlayLayout CaptureOverlayView::overlayLayout() const
{
    return CaptureOverlayLayout{QRectF(rect())};
}

qreal CaptureOverlayView::badgeScaleFactor() const
{
    const QWindow* window = windowHandle();
    return window ? window->devicePixelRatio() : display_.backingScaleFactor;
}

QRectF CaptureOverlayView::normalizedSelection(const QPointF& a, const QPointF& b)
{
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y())};
}

void CaptureOverlayView::cancelSelection()
{
    if (session_) {
        session_->finish(ScreenCaptureSelectionSession::cancellation(copy_));
    }
}

void CaptureOverlayView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    activateWindow();
    setFocus(Qt::MouseFocusReason);
    const QPointF point = event->position();
    if (rectContainsPoint(overlayLayout().cancelControlRect(), point)) {
        cancelSelection();
        return;
    }
    dragStart_ = point;
    dragCurrent_ = point;
    selectionRect_ = QRectF();
    update();
}

void CaptureOverlayView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragStart_ || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    dragCurrent_ = event->position();
    selectionRect_ = normalizedSelection(*dragStart_, *dragCurrent_);
    update();
}

void CaptureOverlayView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (selectionRect_.isEmpty() && dragStart_) {
        selectionRect_ = normalizedSelection(*dragStart_, event->position());
    }
    if (session_) {
        session_->complete(display_, selectionRect_);
    }
}

void CaptureOverlayView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        cancelSelection();
        return;
    }
    // Without a pointer drag the keyboard takes the whole screen the pointer is on.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !dragStart_) {
        if (session_) {
            session_->completeDisplayUnderPointer(display_);
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void CaptureOverlayView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (background_.isNull()) {
        painter.fillRect(bounds, Qt::black);
    } else {
        painter.drawImage(bounds, background_);
    }
    const CaptureOverlayLayout layout = overlayLayout();

    if (selectionRect_.isEmpty()) {
        painter.fillRect(bounds, black(0.34));
        drawPromptCard(painter, layout.promptCardRect());
        drawCancelControl(painter, layout.cancelControlRect());
        drawCancelHelpBubble(painter, layout.cancelHelpRect());
        return;
    }

    QPainterPath dimmed;
    dimmed.setFillRule(Qt::OddEvenFill);
    dimmed.addRect(bounds);
    dimmed.addRect(selectionRect_);
    painter.fillPath(dimmed, black(0.28));
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(selectionRect_);
    drawCancelControl(painter, layout.cancelControlRect());
    drawCancelHelpBubble(painter, layout.cancelHelpRect());
    drawSizeBadge(painter, selectionRect_);
    drawLoupe(painter, selectionRect_);
}

void CaptureOverlayView::drawPromptCard(QPainter& painter, const QRectF& rect) const
{
    drawElevatedRoundedRect(painter, rect, 14, black(0.78));
    const QString title = copy_.pick("Drag to select screen area", "拖拽框选屏幕区域");
    const QString subtitle = copy_.pick("Esc to cancel", "Esc 取消");
    const QFont titleFont = systemFont(18, QFont::Bold);
    const QFont subtitleFont = systemFont(14, QFont::DemiBold);
    const QSizeF titleSize = textSize(titleFont, title);
    const QSizeF subtitleSize = textSize(subtitleFont, subtitle);
    const qreal top = rect.center().y() - (titleSize.height() + 10 + subtitleSize.height()) / 2;
    drawText(painter, QRectF(rect.left(), top, rect.width(), titleSize.height()), titleFont, Qt::white,
             title);
    drawText(painter, QRectF(rect.left(), top + titleSize.height() + 10, rect.width(), subtitleSize.height()),
             subtitleFont, white(0.62), subtitle);
}

void CaptureOverlayView::drawCancelControl(QPainter& painter, const QRectF& rect) const
{
    drawElevatedRoundedRect(painter, rect, 12, black(0.78));
    drawText(painter, rect, systemFont(15, QFont::Bold), Qt::white, copy_.pick("Cancel (Esc)", "取消 (Esc)"));
}

void CaptureOverlayView::drawCancelHelpBubble(QPainter& painter, const QRectF& rect) const
{
    if (!overlayLayout().showsCancelHelp()) {
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.94));
    painter.drawEllipse(rect);
    drawText(painter, rect, systemFont(22, QFont::DemiBold), black(0.72), QStringLiteral("?"));
}

void CaptureOverlayView::drawSizeBadge(QPainter& painter, const QRectF& selection) const
{
    const QString label = selectionPixelSizeLabel(selection, badgeScaleFactor());
    const QFont font = digitsFont(12, QFont::DemiBold);
    const QRectF badge = overlayLayout().sizeBadgeRect(selection, textSize(font, label));
    painter.setPen(Qt::NoPen);
    painter.setBrush(black(0.72));
    painter.drawRoundedRect(badge, 6, 6);
    drawText(painter, badge.adjusted(8, 4, -8, -4), font, Qt::white, label);
}

void CaptureOverlayView::drawLoupe(QPainter& painter, const QRectF& selection) const
{
    const QRectF circle = overlayLayout().loupeRect(selection);
    painter.setPen(QPen(kTeal, 2));
    painter.setBrush(black(0.72));
    painter.drawEllipse(circle);
    const QPointF centre = circle.center();
    painter.setPen(QPen(white(0.82), 1));
    painter.drawLine(QPointF(centre.x() - 22, centre.y()), QPointF(centre.x() + 22, centre.y()));
    painter.drawLine(QPointF(centre.x(), centre.y() - 22), QPointF(centre.x(), centre.y() + 22));
    const QString label = loupeCoordinateLabel(selection, dragCurrent_);
    const QFont font = digitsFont(10, QFont::Medium);
    const QSizeF size = textSize(font, label);
    drawText(painter,
             QRectF(centre.x() - size.width() / 2, circle.bottom() - 12 - size.height(), size.width(),
                    size.height()),
             font, Qt::white, label);
}

void CaptureOverlayView::drawElevatedRoundedRect(QPainter& painter, const QRectF& rect, qreal radius,
                                                 const QColor& fill)
{
    // A soft shadow 8 points below: a few widening, fading layers approximate an 18-point blur.
    painter.save();
    painter.setPen(Qt::NoPen);
    constexpr int kLayers = 6;
    for (int layer = kLayers; layer >= 1; --layer) {
        const qreal spread = 18.0 * layer / kLayers;
        painter.setBrush(black(0.26 / kLayers));
        painter.drawRoundedRect(
            rect.translated(0, 8).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
            radius + spread / 2, radius + spread / 2);
    }
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

} // namespace vellomark
