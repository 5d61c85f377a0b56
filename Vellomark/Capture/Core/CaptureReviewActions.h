#pragma once

#include "Capture/Core/AIClient.h"
#include "Confirmation/Core/TaskConfirmationSession.h"
#include "Core/Clock.h"
#include "Core/OCRResult.h"
#include "Core/PrivacyLogger.h"
#include "Core/TaskCandidate.h"
#include "Core/TelemetryClient.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vellomark {

class LocalSettingsStore;
class TaskStore;

// What the review and confirmation steps of a capture use.
struct CaptureReviewServices {
    AIClient* aiClient = nullptr;
    TaskStore* taskStore = nullptr;
    LocalSettingsStore* settingsStore = nullptr;
    const TelemetryClient* telemetry = nullptr;
    PrivacyLogger logger;
    Clock* clock = nullptr;
    // Asks for the next flight with the reason, in a task of its own that nobody awaits.
    std::function<void(const QString& reason)> requestNextFlight;
};

// The steps both capture roads take after the user reviewed a text: one candidate built on
// the machine or candidates extracted by the AI client, and the three answers of the
// confirmation sheet. Holds no state between calls; the roads keep their own. GUI thread.
class CaptureReviewActions {
public:
    explicit CaptureReviewActions(CaptureReviewServices services);

    const CaptureReviewServices& services() const { return services_; }

    // One locally built candidate for `text`. Throws VellomarkError ("Text is required.")
    // when the text is empty after trimming; nothing is recorded then.
    TaskConfirmationSession makeLocalConfirmation(const QString& text,
                                                  const std::optional<OCRResult>& ocrResult,
                                                  bool createdFromManualText) const;

    // Candidates from the AI client for the trimmed text, with the extraction's telemetry.
    // Throws the no-text error for an empty text (nothing recorded); when the client fails,
    // a failed exchange with the backend (no connection, time-out, refused session, other
    // status, unreadable answer) as a VellomarkError with a sentence in the interface
    // language, and any other error unchanged. `stop` ends a pending request early.
    QCoro::Task<TaskConfirmationSession> extract(QString text, std::optional<OCRResult> ocrResult,
                                                 bool createdFromManualText, std::stop_token stop = {}) const;

    // "confirm_modal_opened" once the sheet for `session` is open; the local path names its
    // source, extraction does not.
    void recordConfirmationOpened(const TaskConfirmationSession& session, bool namesSource) const;

    // The sheet's three answers: store the confirmed candidates and ask for the next flight;
    // the discard and the feedback are logged.
    void confirm(const QList<TaskCandidate>& candidates, bool createdFromManualText) const;
    void recordDiscard() const;
    void recordFeedback(const QString& reason) const;

    // "manual_text" for pasted text, else "ocr".
    static QString sourceTag(bool createdFromManualText);

private:
    CaptureReviewServices services_;
};

} // namespace vellomark
