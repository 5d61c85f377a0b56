#include "App/MainWindowConfigurator.h"

#include "App/MainWindowLookup.h"
#include "Core/AppTerminationState.h"
#include "UI/RootTheme.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vellomark {

namespace {

constexpr double kEdgeMargin = 48;
constexpr double kInset = 12;
const QSizeF kSmallestAvailable(760, 560);
const QSizeF kLargestMinimum(980, 660);
const QSizeF kDefaultSize(1180, 904);

} // namespace

MainWindowFrameRepair MainWindowFrameRepair::compute(const QRectF& frame, const QRectF& visibleFrame)
{
    const QSizeF available(std::max(visibleFrame.width() - kEdgeMargin, kSmallestAvailable.width()),
                           std::max(visibleFrame.height() - kEdgeMargin, kSmallestAvailable.height()));
    MainWindowFrameRepair repair;
    repair.minimumSize = QSizeF(std::min(available.width(), kLargestMinimum.width()),
                                std::min(available.height(), kLargestMinimum.height()));
    repair.targetSize = QSizeF(std::min(available.width(), kDefaultSize.width()),
                               std::min(available.height(), kDefaultSize.height()));

    const QSizeF& target = repair.targetSize;
    const bool sizeIsOff =
        std::abs(frame.width() - target.width()) > 1 || std::abs(frame.height() - target.height()) > 1;
    const QRectF placed(frame.topLeft(), target);
    const bool inside =
        placed.left() >= visibleFrame.left() + kInset && placed.right() <= visibleFrame.right() - kInset &&
        placed.top() >= visibleFrame.top() + kInset && placed.bottom() <= visibleFrame.bottom() - kInset;
    if (sizeIsOff || !inside) {
        repair.newFrame = QRectF(QPointF(visibleFrame.center().x() - target.width() / 2,
                                         visibleFrame.center().y() - target.height() / 2),
                                 target);
    }
    return repair;
}

MainWindowCloseHider::MainWindowCloseHider(std::function<bool()> isApplicationTerminating, QObject* parent)
    : QObject(parent), isApplicationTerminating_(std::move(isApplicationTerminating))
{
}

std::function<bool()> MainWindowCloseHider::defaultTerminationCheck()
{
    return [] { return AppTerminationState::isTerminating(); };
}

bool MainWindowCloseHider::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Close || !watched->isWidgetType()) {
        return false;
    }
    if (isApplicationTerminating_ && isApplicationTerminating_()) {
        return false;
    }
    static_cast<QWidget*>(watched)->hide();
    event->ignore();
    return true;
}

MainWindowConfigurator::MainWindowConfigurator(QObject* parent) : QObject(parent)
{
}

void MainWindowConfigurator::configureWindow(QWidget* window)
{
    if (!window) {
        return;
    }
    prepareWindow(window);
    repairWindowFrameIfNeeded(window);
}

void MainWindowConfigurator::prepareWindow(QWidget* window)
{
    if (!window) {
        return;
    }
    window->setObjectName(MainWindowLookup::kIdentifier);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, RootTheme::appBackground());
    window->setPalette(palette);
    window->setAutoFillBackground(true);

    if (window != configuredWindow_) {
        if (configuredWindow_ && closeHider_) {
            configuredWindow_->removeEventFilter(closeHider_);
        }
        delete closeHider_;
        configuredWindow_ = window;
        closeHider_ = new MainWindowCloseHider(MainWindowCloseHider::defaultTerminationCheck(), this);
        didRepairWindowFrame_ = false;
    }
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Installing again moves the filter to the front without adding it twice.
    window->installEventFilter(closeHider_);
}

void MainWindowConfigurator::repairWindowFrameIfNeeded(QWidget* window)
{
    if (didRepairWindowFrame_) {
        return;
    }
    didRepairWindowFrame_ = true;
    QScreen* screen = window->screen();
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen && !QGuiApplication::screens().isEmpty()) {
        screen = QGuiApplication::screens().first();
    }
    if (!screen) {
        return;
    }
    const MainWindowFrameRepair repair =
        MainWindowFrameRepair::compute(QRectF(window->geometry()), QRectF(screen->availableGeometry()));
    // The content is never laid out below its own minimum: on a screen smaller than that the
    // window keeps the content's minimum and reaches beyond the screen's edge, instead of
    // cutting off the content's right and bottom parts.
    window->setMinimumSize(repair.minimumSize.toSize().expandedTo(window->minimumSizeHint()));
    if (repair.newFrame) {
        window->setGeometry(repair.newFrame->toRect());
    }
}

} // namespace vellomark
