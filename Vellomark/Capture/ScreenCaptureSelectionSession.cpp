#include "Capture/ScreenCaptureSelectionSession.h"

#include "Capture/CaptureOverlayView.h"
#include "Capture/Core/CaptureFlowText.h"
#include "Platform/ScreenSnapshotSource.h"

#include <QApplication>
#include <QRegion>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace vellomark {

namespace {

// The sessions started and not yet finished (GUI thread).
std::vector<ScreenCaptureSelectionSession*> liveSessions;

void forget(ScreenCaptureSelectionSession* session)
{
    liveSessions.erase(std::remove(liveSessions.begin(), liveSessions.end(), session), liveSessions.end());
}

} // namespace

ScreenCaptureSelectionSession::ScreenCaptureSelectionSession(ScreenSnapshotSource& screens, AppCopy copy)
    : screens_(screens), copy_(copy)
{
}

QString ScreenCaptureSelectionSession::cancellationMessage(const AppCopy& copy)
{
    return CaptureFlowText::selectionCancelledMessage(copy);
}

VellomarkError ScreenCaptureSelectionSession::cancellation(const AppCopy& copy)
{
    return VellomarkError::permissionRequired(cancellationMessage(copy),
                                              VellomarkError::Cause::Cancelled);
}

QString ScreenCaptureSelectionSession::noScreenMessage(const AppCopy& copy)
{
    return copy.pick("No active screen was found for capture.", "没有找到可截图的屏幕。");
}

ScreenCaptureSelectionSession::~ScreenCaptureSelectionSession()
{
    if (active_) {
        forget(this);
    }
    for (const auto& window : windows_) {
        if (window) {
            window->hide();
            window->deleteLater();
        }
    }
}

int ScreenCaptureSelectionSession::activeSessionCount()
{
    return static_cast<int>(liveSessions.size());
}

bool ScreenCaptureSelectionSession::cancelActiveSessions(QObject* context, std::function<void()> afterwards)
{
    // Finishing a session takes it off the list.
    const std::vector<ScreenCaptureSelectionSession*> sessions = liveSessions;
    auto left = std::make_shared<std::size_t>(sessions.size());
    for (ScreenCaptureSelectionSession* session : sessions) {
        // Queued behind whatever `finished` wakes (a coroutine's wait resumes on a later turn).
        connect(
            session, &ScreenCaptureSelectionSession::finished, context,
            [left, afterwards] {
                if (--*left == 0 && afterwards) {
                    afterwards();
                }
            },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        session->finish(cancellation(session->copy_));
    }
    return !sessions.empty();
}

std::vector<CaptureOverlayView*> ScreenCaptureSelectionSession::windows() const
{
    std::vector<CaptureOverlayView*> result;
    for (const auto& window : windows_) {
        if (window) {
            result.push_back(window.data());
        }
    }
    return result;
}

void ScreenCaptureSelectionSession::start(CaptureOrigin origin)
{
    if (active_ || isFinished()) {
        return;
    }
    active_ = true;
    liveSessions.push_back(this);

    const auto screens = screens_.screens();
    std::optional<quint32> mainDisplayID;
    for (const auto& screen : screens) {
        if (screen.isPrimary) {
            mainDisplayID = screen.displayID;
        }
    }
    const auto displays = CaptureOverlayDisplay::activeDisplays(screens, mainDisplayID);
    if (displays.empty()) {
        finish(VellomarkError::permissionRequired(noScreenMessage(copy_)));
        return;
    }

    const QRect primary = primaryScreenGeometry(screens);
    const QPointF mouse = desktopPointFromQt(QPointF(screens_.cursorPosition()), primary);
    std::vector<QRectF> frames;
    std::optional<int> mainScreenIndex;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        frames.push_back(displays[i].frame);
        if (displays[i].isMain && !mainScreenIndex) {
            mainScreenIndex = static_cast<int>(i);
        }
    }
    const auto preferred = CaptureOverlayFocusPolicy::preferredScreenIndex(frames, mouse, mainScreenIndex);
    const auto order =
        CaptureOverlayStartupOrderPolicy::orderedIndices(static_cast<int>(displays.size()), preferred);
    if (order.empty()) {
        finish(VellomarkError::permissionRequired(noScreenMessage(copy_)));
        return;
    }

    for (const auto& screen : screens) {
        if (screen.displayID) {
            screenGeometry_[*screen.displayID] = screen.geometry;
        }
    }
    // Every screen is read before the first overlay goes up. A key pressed over the screen
    // changed nothing of ours on it: it is read now.
    if (origin == CaptureOrigin::hotKey) {
        readScreensAndShowOverlays(displays, order);
        return;
    }
    // A menu item, page or panel of ours asked: the menu that closed, the page it opened must
    // be drawn first. The page is laid out by the events already posted, so this waits for
    // them (one turn of the event loop), draws, and reads once the window system has drawn it.
    QMetaObject::invokeMethod(
        this,
        [this, displays, order] {
            if (isFinished()) {
                return;
            }
            drawOwnWindowsNow();
            screens_.whenScreenSettled(
                this, [this, displays, order] { readScreensAndShowOverlays(displays, order); });
        },
        Qt::QueuedConnection);
}

void ScreenCaptureSelectionSession::drawOwnWindowsNow()
{
    // Without a compositing manager a menu that has just closed leaves its pixels on the
    // screen until the windows under it draw that part again, which they would do only once
    // the window system tells them. So they draw it now, with whatever else they have waiting
    // to be drawn; nothing else is drawn again.
    QRegion closedPopups;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows) {
        if (window->windowType() == Qt::Popup && !window->isVisible() &&
            window->testAttribute(Qt::WA_WState_Created)) {
            closedPopups += window->geometry();
        }
    }
    for (QWidget* window : windows) {
        if (!window->isVisible() || window->windowType() == Qt::Popup) {
            continue;
        }
        const QRegion uncovered =
            closedPopups.translated(-window->mapToGlobal(QPoint(0, 0))) & window->rect();
        if (!uncovered.isEmpty()) {
            window->update(uncovered);
        }
        QEvent drawWaiting(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window, &drawWaiting);
    }
}

void ScreenCaptureSelectionSession::readScreensAndShowOverlays(
    const std::vector<CaptureOverlayDisplay>& displays, const std::vector<int>& order)
{
    if (isFinished()) {
        return;
    }
    for (const auto& display : displays) {
        snapshots_[display.id] = screens_.snapshot(display.id);
    }

    makeAndShowOverlayWindow(displays[order.front()], true);
    std::vector<CaptureOverlayDisplay> remaining;
    for (std::size_t i = 1; i < order.size(); ++i) {
        remaining.push_back(displays[order[i]]);
    }
    if (remaining.empty()) {
        return;
    }
    QTimer::singleShot(0, this, [this, remaining] { showRemainingOverlayWindows(remaining); });
}

CaptureOverlayView*
ScreenCaptureSelectionSession::makeAndShowOverlayWindow(const CaptureOverlayDisplay& display, bool makeKey)
{
    if (isFinished()) {
        return nullptr;
    }
    const auto snapshot = snapshots_.find(display.id);
    auto* view = new CaptureOverlayView(display, this, copy_,
                                        snapshot == snapshots_.end() ? QImage() : snapshot->second);
    const auto geometry = screenGeometry_.find(display.id);
    if (geometry != screenGeometry_.end()) {
        view->setGeometry(geometry->second);
    }
    if (!makeKey) {
        view->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    windows_.emplace_back(view);
    view->show();
    view->raise();
    if (makeKey) {
        view->activateWindow();
        view->setFocus(Qt::ActiveWindowFocusReason);
    }
    return view;
}

void ScreenCaptureSelectionSession::showRemainingOverlayWindows(
    const std::vector<CaptureOverlayDisplay>& displays)
{
    const QPointer<CaptureOverlayView> keyWindow = windows_.empty() ? nullptr : windows_.front();
    for (const auto& display : displays) {
        if (isFinished()) {
            return;
        }
        makeAndShowOverlayWindow(display, false);
    }
    // Some window systems activate every window they show; the overlay under the pointer
    // keeps the keyboard.
    if (keyWindow && !keyWindow->isActiveWindow()) {
        keyWindow->activateWindow();
        keyWindow->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void ScreenCaptureSelectionSession::complete(const CaptureOverlayDisplay& display,
                                             const QRectF& localSelection)
{
    if (isFinished()) {
        return;
    }
    if (!isSelectionLargeEnough(localSelection)) {
        finish(cancellation(copy_));
        return;
    }
    const QRectF bounds = globalSelectionBounds(display.frame, localSelection);
    hideOverlayBeforeCapture();
    finish(CapturedRegion{bounds, display.id, captureImage(display, localSelection)});
}

void ScreenCaptureSelectionSession::hideOverlayBeforeCapture()
{
    // The image comes from the snapshot taken before the overlays went up, so hiding them
    // here is only for the user's sake: nothing waits for the screen to repaint.
    for (const auto& window : windows_) {
        if (window) {
            window->hide();
        }
    }
}

std::optional<QImage> ScreenCaptureSelectionSession::captureImage(const CaptureOverlayDisplay& display,
                                                                  const QRectF& localSelection) const
{
    const auto snapshot = snapshots_.find(display.id);
    if (snapshot == snapshots_.end() || snapshot->second.isNull()) {
        return std::nullopt;
    }
    const CaptureOverlayScreenPlacement placement{display.frame};
    return cropScreenImage(snapshot->second,
                           placement.pixelCropRect(localSelection, snapshot->second.size()));
}

void ScreenCaptureSelectionSession::finish(const CaptureSelectionOutcome& outcome)
{
    if (isFinished()) {
        return;
    }
    outcome_ = outcome;
    for (const auto& window : windows_) {
        if (window) {
            window->hide();
            window->deleteLater();
        }
    }
    windows_.clear();
    snapshots_.clear();
    if (active_) {
        active_ = false;
        forget(this);
    }
    // Whoever waits resumes on a later turn, never inside the event handler that finished us.
    QMetaObject::invokeMethod(this, &ScreenCaptureSelectionSession::finished, Qt::QueuedConnection);
}

} // namespace vellomark
