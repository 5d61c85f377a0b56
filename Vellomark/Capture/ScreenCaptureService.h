#pragma once

#include "Capture/CapturedRegion.h"
#include "Core/AppCopy.h"

#include <qcoro/qcorotask.h>

namespace vellomark {

// Lets the user frame a screen region and hands back its pixels.
class ScreenCaptureService {
public:
    virtual ~ScreenCaptureService() = default;

    // Suspends until the user finishes or cancels the selection. Throws VellomarkError.
    virtual QCoro::Task<CapturedRegion> startSelectionCapture(AppCopy copy) = 0;
};

} // namespace vellomark
