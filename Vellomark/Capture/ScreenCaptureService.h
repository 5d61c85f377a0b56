#pragma once

#include "Capture/CapturedRegion.h"
#include "Core/AppCopy.h"

#include <qcoro/qcorotask.h>

namespace vellomark {

// Where the request for a capture came from, which says whether the screen may still be
// about to change under it.
enum class CaptureOrigin {
    // The capture hot key, pressed over whatever is on the screen: it is read at once.
    hotKey,
    // A menu item, page or panel of ours: the screen is read once what that closed or opened
    // (a menu, a panel, the page it switched to) is drawn.
    ownWindow,
};

// Lets the user frame a screen region and hands back its pixels.
class ScreenCaptureService {
public:
    virtual ~ScreenCaptureService() = default;

    // Suspends until the user finishes or cancels the selection. Throws VellomarkError.
    virtual QCoro::Task<CapturedRegion> startSelectionCapture(AppCopy copy, CaptureOrigin origin) = 0;
    // Gives back the memory kept from one capture to the next for reading the screens
    // quickly; for the end of a burst of captures.
    virtual void releaseScreenMemory() {}
};

} // namespace vellomark
