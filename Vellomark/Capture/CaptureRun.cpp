/*
 * Carries one capture from framing a region to recognised text and turns a failure on the way into
 * a returned Failed value. The selection starts first, then a recorded session is opened, and the
 * coroutine waits for the region and afterwards for the recognition under a time limit. Telemetry
 * and the session record are kept in step with each stage. The services are used through plain
 * pointers, so what they point to must outlive the run.
 */
#include "Capture/CaptureRun.h"

#include "Capture/Core/CaptureFlowText.h"
#include "Capture/OCRService.h"
#include "Capture/RecognitionModelKeeper.h"
#include "Capture/ScreenCaptureService.h"
#include "Capture/VisionOCRService.h"
#include "Core/CaptureSessionRecording.h"
#include "Core/LocalSettingsStore.h"
#include "Core/TextMetrics.h"
#include "Core/VellomarkError.h"
#include "Core/VellomarkTimeout.h"

#include <algorithm>
#include <cmath>

namespace vellomark {

namespace {

qint64 millisecondsSince(const QDateTime& start, const Clock& clock)
{
    // The clock can be set back during a run. A start at 10:00:05 and a reading of 10:00:03 would
    // give -2000, which is reported as 0.
    return std::max<qint64>(0, start.msecsTo(clock.now()));
}

// Settings are read at each call, so a language changed during the run applies to messages made
// after it.
AppCopy currentCopy(const CapturePipelineServices& services)
{
    return AppCopy{services.review.settingsStore->settings().language};
}

} // namespace

// The arguments are taken by value because the coroutine outlives the call. Only recognitionModels
// and onRecognising may be empty; the other services used here are dereferenced without a check.
QCoro::Task<CaptureRun::Outcome> CaptureRun::perform(CapturePipelineServices services, QString surface,
                                                     CaptureOrigin origin,
                                                     std::function<void(quint32)> onRecognising)
{
    Clock& clock = *services.review.clock;
    const TelemetryClient& telemetry = *services.review.telemetry;
    const QDateTime started = clock.now();
    // The task runs up to its first wait now: from the hot key, the overlay is up when it
    // returns. Its failures come out where it is awaited.
    auto selection = services.selection->startSelectionCapture(currentCopy(services), origin);
    // The models load while the user frames the region and stay for the whole run.
    const RecognitionModelKeeper::Hold modelsHold = services.recognitionModels != nullptr
                                                        ? services.recognitionModels->hold()
                                                        : RecognitionModelKeeper::Hold();
    const QUuid sessionID = services.sessionRecorder->beginCaptureSession(surface, started);
    telemetry.track(TelemetryEvent::CaptureStarted,
                    {{QStringLiteral("surface"), TelemetryProperty::publicText(surface)}});

    // Stays empty if the run fails before a region is chosen, for example when the selection is
    // cancelled. After that a Failed outcome still names the display.
    std::optional<quint32> displayID;
    std::exception_ptr failure;
    // What throws from here on becomes a Failed outcome. An exception from the lines above reaches
    // whoever awaits the run.
    try {
        const CapturedRegion region = co_await std::move(selection);
        displayID = region.displayID;
        // The session is completed as soon as the region is known, before its image is checked. A
        // later failure is still reported on the same session below.
        services.sessionRecorder->completeCaptureSession(sessionID, clock.now(), region.displayID,
                                                         region.bounds);
        telemetry.track(
            TelemetryEvent::CaptureCompleted,
            {{QStringLiteral("duration_ms"), TelemetryProperty::numeric(millisecondsSince(started, clock))},
             {QStringLiteral("width"),
              TelemetryProperty::numeric(static_cast<qint64>(std::trunc(region.bounds.width())))},
             {QStringLiteral("height"),
              TelemetryProperty::numeric(static_cast<qint64>(std::trunc(region.bounds.height())))},
             {QStringLiteral("has_image"), TelemetryProperty::boolean(region.image.has_value())}});
        // A region without pixels is thrown as a permission error, so it takes the same way out as
        // other failures and onRecognising is not called.
        if (!region.image) {
            throw VellomarkError::permissionRequired(
                CaptureFlowText::unreadableRegionMessage(currentCopy(services)));
        }
        if (onRecognising) {
            onRecognising(region.displayID);
        }
        // Recognition is timed from here, while the capture's duration above also includes the
        // time the user spent framing.
        const QDateTime recognitionStarted = clock.now();
        OCRService* recognition = services.recognition;
        // The operation holds its own QImage, which shares the pixels instead of copying them, so
        // it does not depend on the local region.
        const QImage image = *region.image;
        const LocalSettingsStore* settings = services.review.settingsStore;
        // The time limit's stop is handed to the recognition, which then really stops.
        std::function<QCoro::Task<OCRResult>(std::stop_token)> operation = [recognition, image,
                                                                            settings](std::stop_token stop) {
            return recognition->recognizeText(image, settings->settings().language, std::move(stop));
        };
        auto recognise = withVellomarkTimeout<OCRResult>(
            CaptureFlowText::kRecognitionTimeLimitSeconds,
            VisionOCRService::timeoutMessage(settings->settings().language), std::move(operation), clock);
        OCRResult result = co_await std::move(recognise);
        // Telemetry gets counts, a duration and a flag, not the text itself. The result is read
        // here before it is moved into the outcome.
        telemetry.track(
            TelemetryEvent::OcrCompleted,
            {{QStringLiteral("duration_ms"),
              TelemetryProperty::numeric(millisecondsSince(recognitionStarted, clock))},
             {QStringLiteral("block_count"),
              TelemetryProperty::numeric(static_cast<qint64>(result.blocks.size()))},
             {QStringLiteral("text_length"), TelemetryProperty::numeric(graphemeCount(result.text))},
             {QStringLiteral("has_low_confidence"),
              TelemetryProperty::boolean(CaptureFlowText::hasLowConfidence(result))}});
        co_return Recognised{std::move(result), region.displayID};
    } catch (...) {
        failure = std::current_exception();
    }
    const CaptureFlowText::FailureDescription description =
        CaptureFlowText::describe(failure, currentCopy(services));
    const CaptureFlowText::FailureKind kind = CaptureFlowText::kindOf(failure);
    // A cancellation also returns Failed; the caller tells it apart by its kind. Only the session
    // record treats the two differently.
    if (kind == CaptureFlowText::FailureKind::Cancelled) {
        services.sessionRecorder->cancelCaptureSession(sessionID, clock.now());
    } else {
        services.sessionRecorder->failCaptureSession(sessionID, clock.now());
    }
    co_return Failed{description.message, description.typeName, displayID, kind};
}

} // namespace vellomark
