#pragma once

#include "Capture/CapturePipelineServices.h"
#include "Capture/Core/CaptureFlowText.h"
#include "Capture/Core/CaptureReviewFlow.h"
#include "Capture/Core/OCRReviewSession.h"
#include "Confirmation/Core/TaskConfirmationSession.h"
#include "UI/LanguageSource.h"
#include "UI/SheetPresenter.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace vellomark {

namespace ui {
class TextLabel;
}

// The capture page of the main window: the capture road inside the window. Its steps are
// badges; Start frames a region and reads its text, Paste Text takes typed text instead; the
// review, the confirmation and the pasted text are sheets over the window. The root view
// raises the trigger counter for every capture request; the page starts one run for each
// counter it has not handled yet.
class CapturePipelineView : public QWidget {
    Q_OBJECT
public:
    // The page's phase, fixing the progress, the Start title and what may begin.
    enum class Status { idle, selecting, ocr, reviewing, extracting, confirming };

    CapturePipelineView(CapturePipelineServices services, int triggerCounter,
                        ui::LanguageSource& language = ui::LanguageSource::shared(),
                        QWidget* parent = nullptr);
    ~CapturePipelineView() override;

    // The root view's counter changed while the page exists.
    void setTriggerCounter(int triggerCounter);

    // One capture from region to review; returns at once while busy.
    QCoro::Task<void> runCapturePipeline();
    // The Paste Text sheet's review.
    void runManualTextPipeline(const QString& text);

    static double progressValue(Status status);
    static bool isBusy(Status status);

    Status status() const { return status_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    const std::optional<QString>& lastOCRTextForRetry() const { return flow_->textForRetry(); }
    const std::optional<OCRReviewSession>& ocrReviewSession() const { return flow_->reviewSession(); }
    const std::optional<TaskConfirmationSession>& confirmationSession() const { return confirmationSession_; }
    bool isManualTextPresented() const { return manualSheet_ != nullptr; }
    QString manualText() const { return manualText_; }
    int lastHandledTriggerCounter() const { return lastHandledTriggerCounter_; }

    // The parts, for tests.
    QAbstractButton* startButton() const { return start_; }
    QAbstractButton* pasteTextButton() const { return paste_; }
    // The progress bar's value and whether it is drawn.
    double shownProgress() const;
    bool isProgressShown() const;
    ui::TextLabel* errorLabel() const { return errorLabel_; }
    QWidget* errorArea() const { return errorArea_; }
    QAbstractButton* privacySettingsButton() const { return privacy_; }
    QAbstractButton* reviewTextButton() const { return reviewText_; }
    ui::SheetPresenter* reviewSheet() const { return reviewSheet_; }
    ui::SheetPresenter* confirmationSheet() const { return confirmationSheet_; }
    ui::SheetPresenter* manualTextSheet() const { return manualSheet_; }
    void presentManualText();

signals:
    // The status or what the page shows changed.
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    class ProgressBar;
    void handleTrigger(int counter);
    void startRun();
    void setStatus(Status status);
    void presentOCRReview(const std::optional<OCRResult>& ocrResult,
                          const std::optional<QString>& manualText);
    void openTextConfirmation(const QString& text);
    void followReviewStage();
    void showConfirmation(const TaskConfirmationSession& session, bool local);
    void setReviewSession(std::optional<OCRReviewSession> session);
    void setConfirmationSession(std::optional<TaskConfirmationSession> session);
    void dropSheets();
    void refresh();
    QWidget* sheetHost();

    CapturePipelineServices services_;
    CaptureReviewFlow* flow_ = nullptr;
    ui::LanguageSource& language_;
    int triggerCounter_ = 0;
    std::optional<QString> lastError_;
    // What the shown error is, for what the page offers beside it.
    CaptureFlowText::FailureKind lastErrorKind_ = CaptureFlowText::FailureKind::Other;
    Status status_ = Status::idle;
    std::optional<TaskConfirmationSession> confirmationSession_;
    QString manualText_;
    int lastHandledTriggerCounter_ = 0;

    QPointer<ui::SheetPresenter> reviewSheet_;
    QPointer<ui::SheetPresenter> confirmationSheet_;
    QPointer<ui::SheetPresenter> manualSheet_;
    QAbstractButton* start_ = nullptr;
    QAbstractButton* paste_ = nullptr;
    ProgressBar* progress_ = nullptr;
    QWidget* errorArea_ = nullptr;
    ui::TextLabel* errorLabel_ = nullptr;
    QAbstractButton* privacy_ = nullptr;
    QAbstractButton* reviewText_ = nullptr;
};

} // namespace vellomark
