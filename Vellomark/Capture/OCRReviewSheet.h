#pragma once

#include "Capture/Core/OCRReviewSession.h"
#include "UI/LanguageSource.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace vellomark {

namespace ui {
class TabularLabel;
class TextLabel;
} // namespace ui
class OCRReviewEditor;
class OCRReviewHistoryButton;
class VellomarkModalShell;

// How the review sheet is hosted: as a sheet (it dismisses itself after each way out) or in
// a floating panel (the host closes the panel).
enum class OCRReviewPresentationContext { sheet, floatingPanel };

// What the review sheet hands to its host. Each text is the edited text, trimmed.
struct OCRReviewSheetCallbacks {
    std::function<void(const QString& text)> onUseText;
    // Returns when the host has the candidates; a failure's message is shown in the sheet.
    std::function<QCoro::Task<void>(QString text)> onExtractWithAI;
    std::function<void()> onCancel;
};

// The review of recognised or pasted text before it becomes candidates: an editor with line
// numbers and an undo history of its own, the character count against the extraction limit,
// a warning when recognition was unsure, and three ways out: cancel, review the text locally
// as one task, or extract tasks with the AI client. The sheet decides nothing about tasks.
class OCRReviewSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHistoryLimit = 100;

    OCRReviewSheet(OCRReviewSession session, OCRReviewPresentationContext context,
                   OCRReviewSheetCallbacks callbacks,
                   ui::LanguageSource& language = ui::LanguageSource::shared(), QWidget* parent = nullptr);
    ~OCRReviewSheet() override;

    // What closes the sheet where it is presented as a sheet.
    void setDismissAction(std::function<void()> dismiss);

    const OCRReviewSession& session() const { return session_; }
    OCRReviewPresentationContext presentationContext() const { return context_; }
    QString text() const { return text_; }
    const std::optional<QString>& aiError() const { return aiError_; }
    bool isExtracting() const { return isExtracting_; }
    const QStringList& undoTextStack() const { return undoTextStack_; }
    const QStringList& redoTextStack() const { return redoTextStack_; }
    qsizetype characterCount() const;
    bool isTooLong() const;
    bool showsLowConfidenceWarning() const;

    // The history: every edit of the editor is one step; undo and redo move along it.
    void recordTextChange(const QString& text);
    void undoTextChange();
    void redoTextChange();
    // What the close control and Cancel do: the host hears of the cancellation, and a sheet
    // closes.
    void cancel();

    // The parts, for tests.
    VellomarkModalShell* shell() const { return shell_; }
    OCRReviewEditor* editor() const { return editor_; }
    OCRReviewHistoryButton* undoButton() const { return undo_; }
    OCRReviewHistoryButton* redoButton() const { return redo_; }
    ui::TabularLabel* counter() const { return counter_; }
    ui::TextLabel* lowConfidenceLine() const { return lowConfidence_; }
    ui::TextLabel* tooLongLine() const { return tooLong_; }
    ui::TextLabel* errorLine() const { return error_; }
    QAbstractButton* cancelButton() const { return cancel_; }
    QAbstractButton* useTextButton() const { return useText_; }
    QAbstractButton* extractButton() const { return extract_; }

private:
    QWidget* buildContent();
    QWidget* buildFooter();
    void refresh();
    // Undo and redo: the last text of `from` becomes the text, the text goes onto `to`.
    void stepThroughHistory(QStringList& from, QStringList& to);
    void useText();
    void startExtraction();
    void dismissIfSheet();

    OCRReviewSession session_;
    OCRReviewPresentationContext context_;
    OCRReviewSheetCallbacks callbacks_;
    ui::LanguageSource& language_;
    std::function<void()> dismiss_;

    QString text_;
    std::optional<QString> aiError_;
    bool isExtracting_ = false;
    QStringList undoTextStack_;
    QStringList redoTextStack_;

    VellomarkModalShell* shell_ = nullptr;
    OCRReviewEditor* editor_ = nullptr;
    OCRReviewHistoryButton* undo_ = nullptr;
    OCRReviewHistoryButton* redo_ = nullptr;
    ui::TabularLabel* counter_ = nullptr;
    QWidget* lowConfidenceRow_ = nullptr;
    QWidget* tooLongRow_ = nullptr;
    ui::TextLabel* lowConfidence_ = nullptr;
    ui::TextLabel* tooLong_ = nullptr;
    ui::TextLabel* error_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    QAbstractButton* useText_ = nullptr;
    QAbstractButton* extract_ = nullptr;
};

} // namespace vellomark
