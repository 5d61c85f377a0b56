#pragma once

#include "Capture/Core/CaptureReviewActions.h"
#include "Capture/Core/OCRReviewSession.h"
#include "Confirmation/Core/TaskConfirmationSession.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>

namespace vellomark {

// One review of a captured or pasted text up to its confirmation, the same on both capture
// roads (the floating panel and the capture page), which only draw its stages: the review,
// where the user corrects the text and picks the local road or extraction; the extraction;
// and the confirmation, whose answers it passes on. The flow keeps the review's state, the
// text kept for a retry after a failed step, drops an answer that comes for a review already
// left, and records the steps' telemetry. GUI-free; GUI thread.
class CaptureReviewFlow final : public QObject {
    Q_OBJECT
public:
    enum class Stage { Idle, Reviewing, Extracting, Confirming };

    explicit CaptureReviewFlow(CaptureReviewActions actions, QObject* parent = nullptr);

    const CaptureReviewActions& actions() const { return actions_; }
    Stage stage() const { return stage_; }
    const std::optional<OCRReviewSession>& reviewSession() const { return reviewSession_; }
    const std::optional<TaskConfirmationSession>& confirmationSession() const { return confirmationSession_; }
    // The text to review again after a step failed; gone once a step succeeds.
    const std::optional<QString>& textForRetry() const { return textForRetry_; }

    // A review begins; whatever review or confirmation was on is left.
    void beginReview(OCRReviewSession session);
    // The review or the confirmation on show is left (cancelled, closed, replaced): an
    // extraction still under way answers into nothing.
    void leave();
    void forgetTextForRetry();

    // The local road: one candidate built on this machine, and the confirmation opens.
    // When it cannot be built the review stays, the text is kept for a retry, the failure
    // is logged by kind and returned for the host to show.
    std::exception_ptr useText(const QString& text);
    // The extraction: the confirmation opens with the extracted candidates. A failure is
    // rethrown for the review sheet to show, the trimmed text kept for a retry; a text empty
    // after trimming fails at once with the no-text error. An answer for a review left or
    // replaced meanwhile, or after the flow is gone, changes nothing.
    QCoro::Task<void> extract(QString text);

    // The confirmation's answers.
    void confirm(const QList<TaskCandidate>& candidates, bool createdFromManualText);
    void discard();
    void recordFeedback(const QString& reason);

signals:
    void stageChanged();
    // The review is over and the confirmation for `session` is to be shown. `local`: the text
    // went the local road and the review is still drawn; after an extraction the review
    // sheet closes itself.
    void confirmationOpened(const TaskConfirmationSession& session, bool local);

private:
    void setStage(Stage stage);
    void openConfirmation(const TaskConfirmationSession& session, bool local);

    CaptureReviewActions actions_;
    Stage stage_ = Stage::Idle;
    std::optional<OCRReviewSession> reviewSession_;
    std::optional<TaskConfirmationSession> confirmationSession_;
    std::optional<QString> textForRetry_;
};

} // namespace vellomark
