#include "Capture/FloatingCapturePanel.h"

#include "Core/AppTerminationState.h"
#include "UI/Accessibility.h"
#include "UI/AlphaSurface.h"
#include "UI/FocusRing.h"
#include "UI/Shapes.h"
#include "UI/TextLabel.h"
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
    // The window keeps the application's name for the window system; a screen reader hears
    // what the panel shows.
    ui::AccessibleTraits traits;
    traits.role = QAccessible::Dialog;
    traits.name = [this] { return accessibleTitle(); };
    traits.description = [this] { return accessibleSummary(); };
    ui::setAccessibleTraits(this, std::move(traits));
}

FloatingCapturePanel::~FloatingCapturePanel() = default;

namespace {

// The outermost sheet the content shows (a question over it comes later in the tree).
VellomarkModalShell* shownShell(const QWidget* panel, const QWidget* content)
{
    const QList<VellomarkModalShell*> shells = content->findChildren<VellomarkModalShell*>();
    for (VellomarkModalShell* shell : shells) {
        if (shell->isVisibleTo(panel)) {
            return shell;
        }
    }
    return nullptr;
}

// The content's own text when it has one, else the text `label` picks of its sheet's header.
QString contentText(const QWidget* panel, const QWidget* content, QString (QWidget::*own)() const,
                    ui::TextLabel* (VellomarkModalShell::*label)() const)
{
    if (content == nullptr) {
        return {};
    }
    if (const QString text = (content->*own)(); !text.isEmpty()) {
        return text;
    }
    const VellomarkModalShell* shell = shownShell(panel, content);
    const ui::TextLabel* view = shell != nullptr ? (shell->*label)() : nullptr;
    return view != nullptr ? view->text() : QString();
}

} // namespace

QString FloatingCapturePanel::accessibleTitle() const
{
    return contentText(this, content_, &QWidget::accessibleName, &VellomarkModalShell::titleView);
}

QString FloatingCapturePanel::accessibleSummary() const
{
    return contentText(this, content_, &QWidget::accessibleDescription, &VellomarkModalShell::subtitleView);
}

void FloatingCapturePanel::announceContent()
{
    if (!ui::accessibleEventsWanted()) {
        return;
    }
    QAccessibleEvent name(this, QAccessible::NameChanged);
    ui::sendAccessibleEvent(&name);
    QAccessibleEvent description(this, QAccessible::DescriptionChanged);
    ui::sendAccessibleEvent(&description);
}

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
    announceContent();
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
