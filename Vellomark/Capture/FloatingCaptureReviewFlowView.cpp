#include "Capture/FloatingCaptureReviewFlowView.h"

#include "Capture/CaptureFlowText.h"
#include "Capture/OCRReviewSheet.h"
#include "Confirmation/TaskConfirmationView.h"
#include "Core/TextMetrics.h"
#include "UI/WindowOverlay.h"

#include <QGridLayout>

namespace vellomark {

FloatingCaptureReviewFlowView::FloatingCaptureReviewFlowView(OCRReviewSession initialSession,
                                                             CaptureReviewActions actions,
                                                             std::function<void()> onClose,
                                                             ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), onClose_(std::move(onClose)), language_(language),
      reviewSession_(std::move(initialSession))
{
    setObjectName(QStringLiteral("floatingCaptureReviewFlowView"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    const OCRReviewSession session = *reviewSession_;
    const QPointer<FloatingCaptureReviewFlowView> self(this);
    OCRReviewSheetCallbacks callbacks;
    callbacks.onUseText = [self, session](const QString& text) {
        if (self) {
            self->openTextConfirmation(text, session.ocrResult, session.createdFromManualText);
        }
    };
    callbacks.onExtractWithAI = [self, session](QString text) -> QCoro::Task<void> {
        if (!self) {
            return []() -> QCoro::Task<void> { co_return; }();
        }
        return self->runAIExtractionPipeline(std::move(text), session.ocrResult,
                                             session.createdFromManualText);
    };
    callbacks.onCancel = [self] {
        if (self) {
            self->close();
        }
    };
    reviewSheet_ = new OCRReviewSheet(session, OCRReviewPresentationContext::floatingPanel,
                                      std::move(callbacks), language_, this);
    layout->addWidget(reviewSheet_, 0, 0, Qt::AlignCenter);
}

FloatingCaptureReviewFlowView::~FloatingCaptureReviewFlowView() = default;

OCRReviewSheet* FloatingCaptureReviewFlowView::reviewSheet() const
{
    return reviewSheet_;
}

TaskConfirmationView* FloatingCaptureReviewFlowView::confirmationView() const
{
    return confirmationView_;
}

bool FloatingCaptureReviewFlowView::requestWindowClose()
{
    if (confirmationView_ != nullptr) {
        if (confirmationView_->allowsInteractiveDismiss()) {
            return true;
        }
        confirmationView_->requestDiscardConfirmation();
        return false;
    }
    if (reviewSheet_ != nullptr) {
        // Once the window's close has been refused: the cancellation closes the panel.
        QMetaObject::invokeMethod(reviewSheet_.data(), &OCRReviewSheet::cancel, Qt::QueuedConnection);
        return false;
    }
    return true;
}

void FloatingCaptureReviewFlowView::openTextConfirmation(const QString& text,
                                                         const std::optional<OCRResult>& ocrResult,
                                                         bool createdFromManualText)
{
    TaskConfirmationSession session;
    try {
        session = actions_.makeLocalConfirmation(text, ocrResult, createdFromManualText);
    } catch (...) {
        lastOCRTextForRetry_ = text;
        actions_.services().logger.error(
            QStringLiteral("capture_text_review_failed"),
            {{QStringLiteral("error_type"),
              PrivacyLogValue::publicText(
                  CaptureFlowText::describe(std::current_exception(), AppCopy{}).typeName)}});
        return;
    }
    lastOCRTextForRetry_.reset();
    showConfirmation(session);
    actions_.recordConfirmationOpened(session, true);
}

QCoro::Task<void> FloatingCaptureReviewFlowView::runAIExtractionPipeline(QString text,
                                                                         std::optional<OCRResult> ocrResult,
                                                                         bool createdFromManualText)
{
    const QPointer<FloatingCaptureReviewFlowView> self(this);
    const CaptureReviewActions actions = actions_;
    const QString trimmed = trimmedText(text);
    std::optional<TaskConfirmationSession> session;
    std::exception_ptr failure;
    try {
        auto extraction = actions.extract(std::move(text), std::move(ocrResult), createdFromManualText);
        session = co_await std::move(extraction);
    } catch (...) {
        failure = std::current_exception();
    }
    // A panel closed meanwhile takes no answer: nothing opens again and nothing changes.
    if (!self || !self->reviewSession_) {
        co_return;
    }
    if (failure) {
        if (!trimmed.isEmpty()) {
            self->lastOCRTextForRetry_ = trimmed;
        }
        std::rethrow_exception(failure);
    }
    self->lastOCRTextForRetry_.reset();
    self->showConfirmation(*session);
    actions.recordConfirmationOpened(*session, false);
}

void FloatingCaptureReviewFlowView::showConfirmation(TaskConfirmationSession session)
{
    reviewSession_.reset();
    confirmationSession_ = session;
    const QPointer<FloatingCaptureReviewFlowView> self(this);
    const bool manual = session.createdFromManualText;
    TaskConfirmationCallbacks callbacks;
    callbacks.onConfirm = [self, manual](const QList<TaskCandidate>& candidates) {
        if (!self) {
            return;
        }
        self->actions_.confirm(candidates, manual);
        self->close();
    };
    callbacks.onCancel = [self] {
        if (!self) {
            return;
        }
        self->actions_.recordDiscard();
        self->close();
    };
    callbacks.onFeedback = [self](const QString& reason) {
        if (self) {
            self->actions_.recordFeedback(reason);
        }
    };
    confirmationView_ =
        new TaskConfirmationView(session, std::move(callbacks), *actions_.services().clock, language_, this);
    if (reviewSheet_ != nullptr) {
        reviewSheet_->hide();
        reviewSheet_->deleteLater();
        reviewSheet_ = nullptr;
    }
    static_cast<QGridLayout*>(layout())->addWidget(confirmationView_, 0, 0, Qt::AlignCenter);
    confirmationView_->show();
    // The keyboard was in the review, now gone: it goes on in the confirmation.
    if (QWidget* first = ui::WindowOverlay::firstControlIn(confirmationView_)) {
        first->setFocus(Qt::OtherFocusReason);
    }
    emit stageChanged();
}

void FloatingCaptureReviewFlowView::close()
{
    if (onClose_) {
        // The close action may delete this view.
        const auto onClose = onClose_;
        onClose();
    }
}

} // namespace vellomark
