#include "Capture/FloatingCapturePanel.h"

#include "UI/Shapes.h"
#include "UI/VellomarkModalShell.h"

#include <QCloseEvent>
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
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

FloatingCapturePanel::~FloatingCapturePanel() = default;

void FloatingCapturePanel::setContent(QWidget* content)
{
    if (content_ != nullptr) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    if (content_ != nullptr) {
        layout()->addWidget(content_);
        content_->show();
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

void FloatingCapturePanel::closeForOwner()
{
    closingForOwner_ = true;
    close();
    closingForOwner_ = false;
}

void FloatingCapturePanel::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!closingForOwner_) {
        emit closedByUser();
    }
}

void FloatingCapturePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshShape();
}

} // namespace vellomark
