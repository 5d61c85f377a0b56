#pragma once

#include "Capture/Core/CaptureReviewActions.h"
#include "Capture/Core/CaptureReviewFlow.h"
#include "Capture/Core/OCRReviewSession.h"
#include "Confirmation/Core/TaskConfirmationSession.h"
#include "UI/LanguageSource.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace vellomark {

class OCRReviewSheet;
class TaskConfirmationView;

// The floating panel's review: first the review sheet, where the user corrects the text and
// chooses local review or extraction, then, in the same panel, the confirmation sheet, whose
// confirmed candidates become tasks. It never goes back to the review. `onClose` closes
// the panel: after a cancelled review, a confirmation or a discard.
class FloatingCaptureReviewFlowView : public QWidget {
    Q_OBJECT
public:
    FloatingCaptureReviewFlowView(OCRReviewSession initialSession, CaptureReviewActions actions,
                                  std::function<void()> onClose,
                                  ui::LanguageSource& language = ui::LanguageSource::shared(),
                                  QWidget* parent = nullptr);
    ~FloatingCaptureReviewFlowView() override;

    const std::optional<OCRReviewSession>& reviewSession() const { return flow_->reviewSession(); }
    const std::optional<TaskConfirmationSession>& confirmationSession() const
    {
        return flow_->confirmationSession();
    }
    const std::optional<QString>& lastOCRTextForRetry() const { return flow_->textForRetry(); }

    // The window holding the flow is closed by other means than the flow's own controls (the
    // window manager's close). Returns whether it may close at once, which it may only while
    // the confirmation holds no drafts; otherwise it goes as the shown sheet's close control:
    // the review is cancelled, the confirmation asks whether to discard its drafts.
    bool requestWindowClose();

    // The sheet on show; null in the other stage.
    OCRReviewSheet* reviewSheet() const;
    TaskConfirmationView* confirmationView() const;

signals:
    // The review gave way to the confirmation.
    void stageChanged();

private:
    void showConfirmation(const TaskConfirmationSession& session);
    void close();

    CaptureReviewFlow* flow_ = nullptr;
    std::function<void()> onClose_;
    ui::LanguageSource& language_;
    QPointer<OCRReviewSheet> reviewSheet_;
    QPointer<TaskConfirmationView> confirmationView_;
};

} // namespace vellomark
