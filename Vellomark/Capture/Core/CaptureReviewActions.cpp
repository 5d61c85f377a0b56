/*
 * Carries out the steps that follow a reviewed text: it builds a confirmation session, locally or
 * through the AI client, and applies and records the answers of the sheet. Both builders return
 * the same session type, so the later steps work alike for either. An extraction that runs to its
 * end reports a start event and then a completed event, whether it succeeded or failed.
 */
#include "Capture/Core/CaptureReviewActions.h"

#include "Capture/Core/CaptureFlowText.h"
#include "Core/LocalSettingsStore.h"
#include "Core/TaskCandidateSchema.h"
#include "Core/TaskStore.h"
#include "Core/TextMetrics.h"
#include "Core/VellomarkError.h"

#include <QUuid>

#include <algorithm>

namespace vellomark {

namespace {

// The clock may be set back between two readings: a start at 10:00:05 and an end at 10:00:03 give
// -2000, which is raised to 0 so that no negative duration is reported.
qint64 millisecondsBetween(const QDateTime& start, const QDateTime& end)
{
    return std::max<qint64>(0, start.msecsTo(end));
}

} // namespace

// The service pointers are borrowed and used without a null check, so they must be set and must
// outlive this object and any running extraction. Only requestNextFlight may be empty.
CaptureReviewActions::CaptureReviewActions(CaptureReviewServices services) : services_(std::move(services))
{
}

QString CaptureReviewActions::sourceTag(bool createdFromManualText)
{
    return createdFromManualText ? QStringLiteral("manual_text") : QStringLiteral("ocr");
}

TaskConfirmationSession CaptureReviewActions::makeLocalConfirmation(const QString& text,
                                                                    const std::optional<OCRResult>& ocrResult,
                                                                    bool createdFromManualText) const
{
    const AppCopy copy{services_.settingsStore->settings().language};
    TaskExtractionResult result = TaskExtractionFallback::makeReviewResult(
        text, CaptureFlowText::localReviewSummary(copy), sourceTag(createdFromManualText));
    // The session keeps the text as it was passed in, while extract keeps the trimmed one. The
    // extraction place is left at its default, as the AI client is not asked.
    return {QUuid::createUuid(), ocrResult, std::move(result), createdFromManualText, text};
}

QCoro::Task<TaskConfirmationSession> CaptureReviewActions::extract(QString text,
                                                                   std::optional<OCRResult> ocrResult,
                                                                   bool createdFromManualText,
                                                                   std::stop_token stop) const
{
    // Everything the coroutine needs after its first suspension is copied into its frame.
    const CaptureReviewServices services = services_;
    const QString trimmed = trimmedText(text);
    // Checked before the start event, which would otherwise be left without a completed one.
    if (trimmed.isEmpty()) {
        throw VellomarkError::invalidAIResponse(
            CaptureFlowText::noTextMessage(AppCopy{services.settingsStore->settings().language}),
            VellomarkError::Cause::NoTextFound);
    }
    // Telemetry gets the source and length of the text, not the text itself.
    services.telemetry->track(
        TelemetryEvent::AiExtractStarted,
        {{QStringLiteral("source"), TelemetryProperty::publicText(sourceTag(createdFromManualText))},
         {QStringLiteral("text_length"), TelemetryProperty::numeric(graphemeCount(trimmed))}});
    const QDateTime started = services.clock->now();
    // Read before the request, so the session names the place that applied when the text was
    // handed over, even if the client's answer changes during the wait.
    const ExtractionPlace place = services.aiClient->extractionPlace();
    TaskExtractionResult result;
    try {
        auto request = services.aiClient->extractTasks(trimmed, stop);
        result = co_await std::move(request);
    } catch (...) {
        // Sent before the error is sorted, so a cancelled extraction is also counted as
        // unsuccessful.
        services.telemetry->track(TelemetryEvent::AiExtractCompleted,
                                  {{QStringLiteral("success"), TelemetryProperty::boolean(false)}});
        // A failed exchange is told in the interface language, never in the network layer's
        // words; cancellations and finished texts pass unchanged.
        if (const auto message = CaptureFlowText::extractionFailureMessage(
                std::current_exception(), AppCopy{services.settingsStore->settings().language})) {
            throw VellomarkError::invalidAIResponse(*message);
        }
        // Rethrows the caught exception with its type and cause intact, so callers can still tell
        // a cancellation from a failure.
        throw;
    }
    const auto needsReview =
        std::count_if(result.tasks.cbegin(), result.tasks.cend(),
                      [](const TaskCandidate& candidate) { return candidate.needsReview; });
    // Reached only when the client returned a result; `schema_valid` rests on that, not on a check
    // made here. Three tasks with one marked for review give a task count of 3 and a review count
    // of 1.
    services.telemetry->track(
        TelemetryEvent::AiExtractCompleted,
        {{QStringLiteral("duration_ms"),
          TelemetryProperty::numeric(millisecondsBetween(started, services.clock->now()))},
         {QStringLiteral("task_count"), TelemetryProperty::numeric(result.tasks.size())},
         {QStringLiteral("needs_review_count"), TelemetryProperty::numeric(needsReview)},
         {QStringLiteral("schema_valid"), TelemetryProperty::boolean(true)}});
    co_return TaskConfirmationSession{
        QUuid::createUuid(), std::move(ocrResult), std::move(result), createdFromManualText, trimmed, place};
}

void CaptureReviewActions::recordConfirmationOpened(const TaskConfirmationSession& session,
                                                    bool namesSource) const
{
    TelemetryProperties properties{
        {QStringLiteral("task_count"), TelemetryProperty::numeric(session.extractionResult.tasks.size())}};
    // CaptureReviewFlow asks for the source on the local path only; for an extraction, the start
    // event has already carried it.
    if (namesSource) {
        properties.emplace(QStringLiteral("source"),
                           TelemetryProperty::publicText(sourceTag(session.createdFromManualText)));
    }
    services_.telemetry->track(TelemetryEvent::ConfirmModalOpened, properties);
}

void CaptureReviewActions::confirm(const QList<TaskCandidate>& candidates, bool createdFromManualText) const
{
    // The tasks are stored before the next flight is requested, so they are already in the store
    // when the request is made.
    services_.taskStore->addConfirmedTasks(candidates);
    // Recognised text is called "capture" in this event, but "ocr" by sourceTag in the others, so
    // the values do not match across events.
    services_.telemetry->track(
        TelemetryEvent::TaskCreated,
        {{QStringLiteral("source"),
          TelemetryProperty::publicText(createdFromManualText ? QStringLiteral("manual_text")
                                                              : QStringLiteral("capture"))},
         {QStringLiteral("count"), TelemetryProperty::numeric(candidates.size())}});
    if (services_.requestNextFlight) {
        services_.requestNextFlight(QStringLiteral("task_confirmed"));
    }
}

void CaptureReviewActions::recordDiscard() const
{
    services_.logger.info(QStringLiteral("confirm_modal_discarded"));
}

// The reason is logged as public text, so it must not carry captured or typed words.
void CaptureReviewActions::recordFeedback(const QString& reason) const
{
    services_.logger.info(QStringLiteral("ai_feedback"),
                          {{QStringLiteral("reason"), PrivacyLogValue::publicText(reason)}});
}

} // namespace vellomark
