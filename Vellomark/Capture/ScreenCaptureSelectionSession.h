#pragma once

#include "Capture/CaptureOverlayDisplay.h"
#include "Capture/CapturedRegion.h"
#include "Capture/ScreenCaptureService.h"
#include "Core/AppCopy.h"
#include "Core/VellomarkError.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace vellomark {

class CaptureOverlayView;
class ScreenSnapshotSource;

// What a selection ends with: the captured region, or the error to throw.
using CaptureSelectionOutcome = std::variant<CapturedRegion, VellomarkError>;

// One screen-region selection, from the overlays going up to the region (or error) coming
// back. Every screen is snapshotted before any overlay is shown, and the region is cut from
// that snapshot, so no overlay can ever be in the image. GUI thread only.
class ScreenCaptureSelectionSession final : public QObject {
    Q_OBJECT
public:
    ScreenCaptureSelectionSession(ScreenSnapshotSource& screens, AppCopy copy);
    ~ScreenCaptureSelectionSession() override;

    // Every cancellation of the selection fails with this error: this message, and the cause
    // the capture roads tell it apart by.
    static QString cancellationMessage(const AppCopy& copy);
    static VellomarkError cancellation(const AppCopy& copy);
    static QString noScreenMessage(const AppCopy& copy);

    // Snapshots the screens and shows the overlays: the one under the pointer focused, the
    // others on the next event-loop turn. From the hot key that happens at once; from a
    // window of ours once what it closed or opened is on the screen.
    void start(CaptureOrigin origin);
    // The view reports a finished drag or the area framed with the keyboard (view space of
    // `display`).
    void complete(const CaptureOverlayDisplay& display, const QRectF& localSelection);
    // Ends the session once; later calls change nothing. `finished` follows on a later
    // event-loop turn.
    void finish(const CaptureSelectionOutcome& outcome);

    bool isFinished() const { return outcome_.has_value(); }
    const std::optional<CaptureSelectionOutcome>& outcome() const { return outcome_; }
    // The overlays currently up, in the order they were shown.
    std::vector<CaptureOverlayView*> windows() const;
    // Sessions started and not yet finished, in this process.
    static int activeSessionCount();
    // Finishes every session started and not yet finished as the overlay's Cancel does: the
    // overlays go at once, each session's waiter hears of the cancellation on a later turn, and
    // `afterwards` runs (in `context`'s thread, unless it is gone) once every waiter has taken
    // its cancellation in. Whether there was a session (`afterwards` runs only then).
    static bool cancelActiveSessions(QObject* context, std::function<void()> afterwards);

signals:
    void finished();

private:
    static void drawOwnWindowsNow();
    void readScreensAndShowOverlays(const std::vector<CaptureOverlayDisplay>& displays,
                                    const std::vector<int>& order);
    CaptureOverlayView* makeAndShowOverlayWindow(const CaptureOverlayDisplay& display, bool makeKey);
    void showRemainingOverlayWindows(const std::vector<CaptureOverlayDisplay>& displays);
    void hideOverlayBeforeCapture();
    std::optional<QImage> captureImage(const CaptureOverlayDisplay& display,
                                       const QRectF& localSelection) const;

    ScreenSnapshotSource& screens_;
    AppCopy copy_;
    std::vector<QPointer<CaptureOverlayView>> windows_;
    std::map<quint32, QImage> snapshots_;
    std::map<quint32, QRect> screenGeometry_;
    std::optional<CaptureSelectionOutcome> outcome_;
    bool active_ = false;
};

} // namespace vellomark
