/*
 * A frameless top-level window whose size follows its content and whose outline is a mask recut on
 * every resize. Escape and the window manager's close both end in closeEvent, which asks the guard
 * first; closePanel sets a flag that skips it. An accepted close emits the signal once, and Qt
 * then deletes the panel.
 */
#include "UI/FloatingPanel.h"

#include "UI/AlphaSurface.h"
#include "UI/Shapes.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainterPath>
#include <QPalette>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>

namespace vellomark::ui {

FloatingPanel::FloatingPanel(QWidget* content, qreal cornerRadius)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), content_(content),
      cornerRadius_(std::max<qreal>(0, cornerRadius))
{
    setObjectName(QStringLiteral("vellomarkFloatingPanel"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    // Behind the content's anti-aliased edges lies white, whatever the desktop's palette.
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // Cut to its rounded corners: a compositing manager casts no shadow over what is cut away.
    useAlphaSurface(this, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the window to the content's size hint, so a content change resizes the panel and
    // resizeEvent recuts the mask.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (content_ != nullptr) {
        layout->addWidget(content_);
    }
}

FloatingPanel::~FloatingPanel() = default;

void FloatingPanel::setCloseGuard(std::function<bool()> guard)
{
    guard_ = std::move(guard);
}

void FloatingPanel::showCentered(QScreen* screen)
{
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // The size must be settled before centering: a 400 by 300 panel in a 1920 by 1040 area at the
    // origin goes to (759, 369).
    adjustSize();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
}

bool FloatingPanel::requestClose()
{
    return close();
}

void FloatingPanel::closePanel()
{
    // Set before close(), which runs closeEvent before it returns.
    closingForOwner_ = true;
    close();
}

void FloatingPanel::closeEvent(QCloseEvent* event)
{
    if (!closingForOwner_ && guard_ && !guard_()) {
        event->ignore();
        return;
    }
    event->accept();
    // A further close event is accepted too, but must not emit the signal again.
    if (!closed_) {
        closed_ = true;
        emit closed();
    }
}

void FloatingPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        requestClose();
        // Accepted even when the guard refused, so the key goes no further.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FloatingPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (cornerRadius_ > 0) {
        const QPainterPath shape = continuousRoundedRect(QRectF(rect()), cornerRadius_);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    } else {
        clearMask();
    }
}

} // namespace vellomark::ui
