/*
 * Turns one selection session, which reports its end by a signal, into a coroutine that returns
 * the region or throws. The permission check comes first, so without permission no session is
 * created.
 */
#include "Capture/ScreenCaptureCoordinator.h"

#include "Capture/ScreenCaptureSelectionSession.h"
#include "Core/VellomarkError.h"
#include "Platform/QtScreenSnapshotSource.h"
#include "Platform/ScreenRecordingPermission.h"

#include <qcoro/qcorosignal.h>

namespace vellomark {

ScreenCaptureCoordinator::ScreenCaptureCoordinator()
    : ScreenCaptureCoordinator(std::make_shared<QtScreenSnapshotSource>(),
                               std::make_shared<X11ScreenRecordingPermission>())
{
}

ScreenCaptureCoordinator::ScreenCaptureCoordinator(std::shared_ptr<ScreenSnapshotSource> screens,
                                                   std::shared_ptr<ScreenRecordingPermission> permission)
    : screens_(std::move(screens)), permission_(std::move(permission))
{
}

ScreenCaptureCoordinator::~ScreenCaptureCoordinator() = default;

void ScreenCaptureCoordinator::releaseScreenMemory()
{
    // A selection still under way uses this same source, since it copies only the pointer.
    screens_->releaseBuffers();
}

QCoro::Task<CapturedRegion> ScreenCaptureCoordinator::startSelectionCapture(AppCopy copy,
                                                                            CaptureOrigin origin)
{
    // The coroutine frame keeps both platform objects alive for the whole selection.
    const auto screens = screens_;
    const auto permission = permission_;
    if (!permission->preflight()) {
        // The answer to the request is not awaited: this capture fails regardless, and the next
        // one checks again.
        permission->request();
        throw permissionError(copy);
    }
    // Holds the source by reference, so it is declared after `screens` and destroyed before it.
    ScreenCaptureSelectionSession session(*screens, copy);
    session.start(origin);
    // The session always announces its end on a later event-loop turn, so this wait
    // cannot miss it.
    co_await qCoro(&session, &ScreenCaptureSelectionSession::finished);
    // finish() stores the outcome before it queues `finished`, so it is set here.
    const CaptureSelectionOutcome outcome = *session.outcome();
    if (const auto* error = std::get_if<VellomarkError>(&outcome)) {
        // Cancelling arrives here too, as does a selection that is too small.
        throw *error;
    }
    co_return std::get<CapturedRegion>(outcome);
}

} // namespace vellomark
