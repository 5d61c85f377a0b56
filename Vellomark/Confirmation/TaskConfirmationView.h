#pragma once

#include "Confirmation/Core/TaskConfirmationSession.h"
#include "Confirmation/Core/TaskConfirmationState.h"
#include "Core/Clock.h"
#include "Core/TaskCandidate.h"
#include "UI/LanguageSource.h"
#include "UI/VellomarkConfirmationDialog.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QStackedWidget;

namespace vellomark {

namespace ui {
class TabularLabel;
}
class CandidateDetailInspector;
class CandidateInspectorEmptyState;
class CandidateReviewListPane;
class VellomarkModalShell;

// How the confirmation sheet talks to its host, the capture pipeline. Every callback runs
// synchronously on the GUI thread, from the user's action.
struct TaskConfirmationCallbacks {
    // Add to Today: the included drafts that normalise, as normalised candidates, in list
    // order; never empty. The sheet is dismissed right afterwards.
    std::function<void(const QList<TaskCandidate>& candidates)> onConfirm;
    // Discard, confirmed in the discard question. The sheet is dismissed right afterwards.
    std::function<void()> onCancel;
    // "not_task" each time the focused draft is dropped, "recognition_error" each time the
    // Recognition Error button is pressed. The sheet stays open.
    std::function<void(const QString& code)> onFeedback;
};

// The sheet in which task candidates become tasks, and the only way they do. It shows the
// session's candidates as drafts in a list beside an inspector; the user edits, includes,
// drops and merges drafts, reports a recognition error, and finally adds the included drafts
// to Today or discards the whole result. It writes no task, log line or telemetry event
// itself: its host hears everything through the callbacks.
//
// The view does not know where it is shown (a sheet of the main window or a floating panel,
// see TaskConfirmationHosts.h). Its host gives it the dismiss action, asks
// allowsInteractiveDismiss() before the user's own way out (Escape, closing the window) and,
// when that is refused, calls requestDiscardConfirmation(): drafts are never dropped
// without the user's word.
class TaskConfirmationView : public QWidget {
    Q_OBJECT
public:
    TaskConfirmationView(const TaskConfirmationSession& session, TaskConfirmationCallbacks callbacks,
                         const Clock& clock = SystemClock::shared(),
                         ui::LanguageSource& language = ui::LanguageSource::shared(),
                         QWidget* parent = nullptr);
    ~TaskConfirmationView() override;

    // What closes the view where its host shows it; run after onConfirm and onCancel.
    void setDismissAction(std::function<void()> dismiss);
    // The user may close the view without a word only while it holds no drafts (and then no
    // callback is made).
    bool allowsInteractiveDismiss() const { return state_->drafts().isEmpty(); }
    // Opens the discard question (the header's close button and Cancel do the same).
    void requestDiscardConfirmation();
    bool isDiscardConfirmationShown() const { return discardDialog_ != nullptr; }

    TaskConfirmationState& state() { return *state_; }
    const TaskConfirmationState& state() const { return *state_; }

    // The parts, for hosts and tests.
    VellomarkModalShell* shell() const { return shell_; }
    CandidateReviewListPane* listPane() const { return listPane_; }
    CandidateDetailInspector* inspector() const { return inspector_; }
    CandidateInspectorEmptyState* emptyInspector() const { return emptyInspector_; }
    // The card shown while the list is empty; null otherwise.
    QWidget* emptyState() const;
    QAbstractButton* createManualTaskButton() const { return createManual_; }
    QAbstractButton* notTaskButton() const { return notTask_; }
    QAbstractButton* recognitionErrorButton() const { return recognitionError_; }
    QAbstractButton* mergeButton() const { return merge_; }
    QAbstractButton* cancelButton() const { return cancel_; }
    QAbstractButton* addButton() const { return add_; }
    ui::TabularLabel* selectedCountLabel() const { return selectedCount_; }
    VellomarkConfirmationDialog* discardDialog() const { return discardDialog_; }

signals:
    void interactiveDismissAllowedChanged(bool allowed);

private:
    QWidget* buildBody();
    QWidget* buildEmptyState();
    QWidget* buildFooter();
    void refreshShell();
    void refreshFooter();
    void refreshBody();
    void showFocusedDraft();
    QString addButtonText(const AppCopy& copy) const;
    QString recognitionErrorText(const AppCopy& copy) const;
    void addToToday();
    void discard();
    void dropFocusedDraft();
    void sendFeedback(const QString& code);

    const Clock& clock_;
    ui::LanguageSource& language_;
    TaskConfirmationCallbacks callbacks_;
    ExtractionPlace extractionPlace_ = ExtractionPlace::Backend;
    std::function<void()> dismiss_;
    TaskConfirmationState* state_ = nullptr;
    VellomarkModalShell* shell_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* workspace_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    CandidateReviewListPane* listPane_ = nullptr;
    QStackedWidget* inspectorStack_ = nullptr;
    CandidateDetailInspector* inspector_ = nullptr;
    CandidateInspectorEmptyState* emptyInspector_ = nullptr;
    QAbstractButton* createManual_ = nullptr;
    QAbstractButton* notTask_ = nullptr;
    QAbstractButton* recognitionError_ = nullptr;
    QAbstractButton* merge_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    QAbstractButton* add_ = nullptr;
    ui::TabularLabel* selectedCount_ = nullptr;
    QPointer<VellomarkConfirmationDialog> discardDialog_;
    int selectedCandidateCount_ = 0;
    bool allowedDismiss_ = false;
    // The user reported a recognition error from this sheet.
    bool recognitionErrorReported_ = false;
    // Set once the user confirmed or discarded: nothing more is handed over.
    bool finished_ = false;
};

} // namespace vellomark
