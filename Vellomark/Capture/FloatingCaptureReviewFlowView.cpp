/*
 * Leads from the review sheet to the task confirmation, both shown in the same grid cell. The
 * sheet's callbacks pass the text to the CaptureReviewFlow child, whose confirmationOpened signal
 * makes showConfirmation() swap the views. Confirming and cancelling end in close(), which leaves
 * the closing to the owner.
 */
#include "Capture/FloatingCaptureReviewFlowView.h"

#include "Capture/OCRReviewSheet.h"
#include "Confirmation/TaskConfirmationView.h"
#include "UI/WindowOverlay.h"

#include <QGridLayout>

namespace vellomark {

FloatingCaptureReviewFlowView::FloatingCaptureReviewFlowView(OCRReviewSession initialSession,
                                                             CaptureReviewActions actions,
                                                             std::function<void()> onClose,
                                                             ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), flow_(new CaptureReviewFlow(std::move(actions), this)), onClose_(std::move(onClose)),
      language_(language)
{
    setObjectName(QStringLiteral("floatingCaptureReviewFlowView"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    flow_->beginReview(initialSession);
    connect(flow_, &CaptureReviewFlow::confirmationOpened, this,
            [this](const TaskConfirmationSession& session) { showConfirmation(session); });
    const QPointer<CaptureReviewFlow> flow(flow_);
    const QPointer<FloatingCaptureReviewFlowView> self(this);
    OCRReviewSheetCallbacks callbacks;
    callbacks.onUseText = [flow](const QString& text) {
        if (flow) {
            // A failure is logged by the flow; the review stays for another try.
            static_cast<void>(flow->useText(text));
        }
    };
    callbacks.onExtractWithAI = [flow](QString text) -> QCoro::Task<void> {
        if (!flow) {
            // The sheet gets a task to await in either case. This lambda captures nothing, so its
            // coroutine does not depend on the temporary lambda object.
            return []() -> QCoro::Task<void> { co_return; }();
        }
        return flow->extract(std::move(text));
    };
    callbacks.onCancel = [self] {
        if (self) {
            self->close();
        }
    };
    reviewSheet_ = new OCRReviewSheet(initialSession, OCRReviewPresentationContext::floatingPanel,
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

// Answers the panel's close guard: true lets the window go, false keeps it open. A confirmation
// that may not be dismissed asks about discarding first; a review refuses and then cancels itself
// on a later turn of the event loop.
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

void FloatingCaptureReviewFlowView::showConfirmation(const TaskConfirmationSession& session)
{
    const QPointer<FloatingCaptureReviewFlowView> self(this);
    TaskConfirmationCallbacks callbacks;
    callbacks.onConfirm = [self,
                           manual = session.createdFromManualText](const QList<TaskCandidate>& candidates) {
        if (!self) {
            return;
        }
        // The flow is a child of this view, so it must take the candidates before close() lets the
        // view go.
        self->flow_->confirm(candidates, manual);
        self->close();
    };
    callbacks.onCancel = [self] {
        if (!self) {
            return;
        }
        self->flow_->discard();
        self->close();
    };
    callbacks.onFeedback = [self](const QString& reason) {
        if (self) {
            self->flow_->recordFeedback(reason);
        }
    };
    confirmationView_ = new TaskConfirmationView(session, std::move(callbacks),
                                                 *flow_->actions().services().clock, language_, this);
    if (reviewSheet_ != nullptr) {
        // Deletion waits for the event loop, and the panel cuts itself to the first visible sheet
        // it finds; hiding the review now makes that the confirmation.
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
    // Sent last, when the confirmation is already showing, because the panel then looks for the
    // visible sheet to take its shape and name from.
    emit stageChanged();
}

void FloatingCaptureReviewFlowView::close()
{
    // Nothing is hidden or deleted here; without an owner's action the call does nothing.
    if (onClose_) {
        // The close action may delete this view.
        const auto onClose = onClose_;
        onClose();
    }
}

} // namespace vellomark
