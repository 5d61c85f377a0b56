#pragma once

#include "Capture/CaptureReviewActions.h"
#include "Capture/OCRReviewSession.h"
#include "Confirmation/TaskConfirmationSession.h"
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

    const std::optional<OCRReviewSession>& reviewSession() const { return reviewSession_; }
    const std::optional<TaskConfirmationSession>& confirmationSession() const { return confirmationSession_; }
    const std::optional<QString>& lastOCRTextForRetry() const { return lastOCRTextForRetry_; }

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
    void openTextConfirmation(const QString& text, const std::optional<OCRResult>& ocrResult,
                              bool createdFromManualText);
    QCoro::Task<void> runAIExtractionPipeline(QString text, std::optional<OCRResult> ocrResult,
                                              bool createdFromManualText);
    void showConfirmation(TaskConfirmationSession session);
    void close();

    CaptureReviewActions actions_;
    std::function<void()> onClose_;
    ui::LanguageSource& language_;
    std::optional<OCRReviewSession> reviewSession_;
    std::optional<TaskConfirmationSession> confirmationSession_;
    std::optional<QString> lastOCRTextForRetry_;
    QPointer<OCRReviewSheet> reviewSheet_;
    QPointer<TaskConfirmationView> confirmationView_;
};

} // namespace vellomark
