#pragma once

#include "Capture/CapturePipelineServices.h"
#include "Capture/Core/CaptureFlowText.h"
#include "Capture/ScreenCaptureService.h"
#include "Core/OCRResult.h"

#include <QCoroTask>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <variant>

namespace vellomark {

// One capture from the region to its recognised text, the steps both roads share: the
// capture session is begun, the user frames a region, its text is recognised within the
// time limit (whose stop reaches the recognition), and the events are recorded. On a
// failure the session is closed as cancelled or failed; the road decides what to show and
// logs it.
class CaptureRun {
public:
    struct Recognised {
        OCRResult result;
        quint32 displayID = 0;
    };
    struct Failed {
        QString message;
        QString errorType;
        // The region's display, once a region was framed.
        std::optional<quint32> displayID;
        CaptureFlowText::FailureKind kind = CaptureFlowText::FailureKind::Other;
        bool cancelled() const { return kind == CaptureFlowText::FailureKind::Cancelled; }
    };
    using Outcome = std::variant<Recognised, Failed>;

    // `surface` names the capture session and the "capture_started" event; `origin` says
    // where the request came from. `onRecognising` runs with the region's display when
    // recognition begins. The selection starts first: what needs not happen before its
    // overlay shows (the records, loading the recognition's models) happens once it is up.
    static QCoro::Task<Outcome> perform(CapturePipelineServices services, QString surface,
                                        CaptureOrigin origin,
                                        std::function<void(quint32 displayID)> onRecognising);
};

} // namespace vellomark
