#include "Capture/FloatingCapturePanel.h"

#include "Core/AppTerminationState.h"
#include "UI/AlphaSurface.h"
#include "UI/FocusRing.h"
#include "UI/Shapes.h"
#include "UI/VellomarkModalShell.h"
#include "UI/WindowOverlay.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPainterPath>
#include <QRegion>
#include <QTimer>
#include <QVBoxLayout>

namespace vellomark {

FloatingCapturePanel::FloatingCapturePanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("floatingCapturePanel"));
    setWindowTitle(QStringLiteral("Vellomark"));
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // Opaque white, cut to the card; a compositing manager casts no shadow over the margins.
    ui::useAlphaSurface(this, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

FloatingCapturePanel::~FloatingCapturePanel() = default;

void FloatingCapturePanel::setContent(QWidget* content)
{
    guard_ = nullptr;
    if (content_ != nullptr) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    if (content_ != nullptr) {
        layout()->addWidget(content_);
        content_->show();
        // The panel comes up without a click in it, so the keyboard is the way in: the ring
        // shows where it starts.
        if (QWidget* first = ui::WindowOverlay::firstControlIn(content_)) {
            first->setFocus(Qt::ActiveWindowFocusReason);
            ui::markKeyboardFocusChange(first);
        }
    }
    refreshShape();
    // The content lays itself out on the next turn; cut the window again then.
    QTimer::singleShot(0, this, &FloatingCapturePanel::refreshShape);
}

void FloatingCapturePanel::refreshShape()
{
    const QList<VellomarkModalShell*> shells = findChildren<VellomarkModalShell*>();
    for (VellomarkModalShell* shell : shells) {
        if (shell->isVisibleTo(this) && content_ != nullptr && content_->isAncestorOf(shell)) {
            const QRect card(shell->mapTo(this, shell->cardRect().topLeft()), shell->cardRect().size());
            const QPainterPath shape =
                ui::continuousRoundedRect(QRectF(card), shell->fields().layout.cornerRadius);
            setMask(QRegion(shape.toFillPolygon().toPolygon()));
            return;
        }
    }
    clearMask();
}

void FloatingCapturePanel::prepareContent(QSize size)
{
    if (content_ == nullptr) {
        return;
    }
    content_->resize(size);
    // Layout requests of the new views are otherwise handled only on the next turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (content_->layout() != nullptr) {
        content_->layout()->activate();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The first drawing of a view (text shaping, glyphs, symbols) is the slow one: do it here.
    static_cast<void>(content_->grab());
}

void FloatingCapturePanel::closeForOwner()
{
    closingForOwner_ = true;
    close();
    closingForOwner_ = false;
}

void FloatingCapturePanel::setCloseGuard(std::function<bool()> guard)
{
    guard_ = std::move(guard);
}

void FloatingCapturePanel::closeEvent(QCloseEvent* event)
{
    // While the application quits, nothing is asked (a session ending closes every window).
    if (!closingForOwner_ && guard_ && !AppTerminationState::isTerminating() && !guard_()) {
        event->ignore();
        return;
    }
    event->accept();
    if (!closingForOwner_) {
        emit closedByUser();
    }
}

void FloatingCapturePanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && content_ != nullptr &&
        ui::WindowOverlay::firstControlIn(content_) != nullptr) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FloatingCapturePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshShape();
}

} // namespace vellomark
