/*
 * Holds the stage of a review and moves it between idle, reviewing, extracting and confirming.
 * beginReview supplies the session that useText and extract need; on success both end in
 * openConfirmation, and a failed build or request leaves the review open with its text kept for a
 * retry. beginReview and openConfirmation each clear the other's session.
 */
#include "Capture/Core/CaptureReviewFlow.h"

#include "Capture/Core/CaptureFlowText.h"
#include "Core/ErrorTypeName.h"
#include "Core/LocalSettingsStore.h"
#include "Core/TextMetrics.h"
#include "Core/VellomarkError.h"

#include <QPointer>

namespace vellomark {

CaptureReviewFlow::CaptureReviewFlow(CaptureReviewActions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions))
{
}

void CaptureReviewFlow::setStage(Stage stage)
{
    if (stage_ == stage) {
        return;
    }
    stage_ = stage;
    emit stageChanged();
}

void CaptureReviewFlow::beginReview(OCRReviewSession session)
{
    reviewSession_ = std::move(session);
    confirmationSession_.reset();
    setStage(Stage::Reviewing);
}

// The text for a retry survives leaving; forgetTextForRetry or an opened confirmation clears it.
void CaptureReviewFlow::leave()
{
    reviewSession_.reset();
    confirmationSession_.reset();
    setStage(Stage::Idle);
}

void CaptureReviewFlow::forgetTextForRetry()
{
    textForRetry_.reset();
}

// Returns the error instead of throwing it. A null pointer means either that the confirmation
// opened or that there was no review to use.
std::exception_ptr CaptureReviewFlow::useText(const QString& text)
{
    if (!reviewSession_) {
        return {};
    }
    TaskConfirmationSession session;
    try {
        session = actions_.makeLocalConfirmation(text, reviewSession_->ocrResult,
                                                 reviewSession_->createdFromManualText);
    } catch (...) {
        textForRetry_ = text;
        actions_.services().logger.error(
            QStringLiteral("capture_text_review_failed"),
            {{QStringLiteral("error_type"),
              PrivacyLogValue::publicText(errorKindName(std::current_exception()))}});
        return std::current_exception();
    }
    openConfirmation(session, true);
    return {};
}

QCoro::Task<void> CaptureReviewFlow::extract(QString text)
{
    if (!reviewSession_) {
        co_return;
    }
    const QString trimmed = trimmedText(text);
    if (trimmed.isEmpty()) {
        throw VellomarkError::invalidAIResponse(
            CaptureFlowText::noTextMessage(AppCopy{actions_.services().settingsStore->settings().language}),
            VellomarkError::Cause::NoTextFound);
    }
    // The flow may be destroyed or given a new review while the request is pending. The review and
    // the actions are therefore copied, and after the wait members are reached only through
    // `self`, once it has been checked.
    const OCRReviewSession review = *reviewSession_;
    const QPointer<CaptureReviewFlow> self(this);
    const CaptureReviewActions actions = actions_;
    setStage(Stage::Extracting);
    std::optional<TaskConfirmationSession> session;
    std::exception_ptr failure;
    try {
        auto extraction = actions.extract(trimmed, review.ocrResult, review.createdFromManualText);
        session = co_await std::move(extraction);
    } catch (...) {
        // Held back, not thrown, because the check for an abandoned review comes first and drops
        // failures as well as answers.
        failure = std::current_exception();
    }
    // An answer for a review the user has left (cancelled, closed, or replaced by a newer
    // one) is dropped: it opens nothing and changes nothing.
    if (!self || !self->reviewSession_ || self->reviewSession_->id != review.id) {
        co_return;
    }
    if (failure) {
        // Text and stage are set before the rethrow, so the caller handles the error with the
        // review open again.
        self->textForRetry_ = trimmed;
        self->setStage(Stage::Reviewing);
        std::rethrow_exception(failure);
    }
    self->openConfirmation(*session, false);
}

void CaptureReviewFlow::openConfirmation(const TaskConfirmationSession& session, bool local)
{
    textForRetry_.reset();
    reviewSession_.reset();
    confirmationSession_ = session;
    // Set directly instead of through setStage, which would emit at once. Handlers of
    // confirmationOpened already see the new stage, and stageChanged follows only after the
    // opening is recorded.
    stage_ = Stage::Confirming;
    emit confirmationOpened(session, local);
    actions_.recordConfirmationOpened(session, local);
    emit stageChanged();
}

void CaptureReviewFlow::confirm(const QList<TaskCandidate>& candidates, bool createdFromManualText)
{
    actions_.confirm(candidates, createdFromManualText);
}

void CaptureReviewFlow::discard()
{
    actions_.recordDiscard();
}

void CaptureReviewFlow::recordFeedback(const QString& reason)
{
    actions_.recordFeedback(reason);
}

} // namespace vellomark
