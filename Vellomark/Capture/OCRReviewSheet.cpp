/*
 * Lets the user correct a text, then hands it trimmed to the host or reports a cancellation. The
 * member text_ holds the current text: edits arrive through the editor's signal, undo and redo
 * exchange it with two stacks, and refresh() derives the counter, warnings and button states from
 * it. Extraction runs as a detached coroutine that knows the sheet only through a guarded pointer,
 * and isExtracting_ blocks both forward actions until it ends. The widgets have to be built before
 * the language binding is made, because its callback uses them.
 */
#include "Capture/OCRReviewSheet.h"

#include "Capture/Core/CaptureFlowText.h"
#include "Capture/OCRReviewEditor.h"
#include "Capture/OCRReviewFooterButtonStyles.h"
#include "Capture/OCRReviewHistoryButton.h"
#include "Confirmation/ConfirmationFooterButtonStyles.h"
#include "Core/DetachedTask.h"
#include "Core/TextMetrics.h"
#include "UI/Accessibility.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/Symbols.h"
#include "UI/TabularDigits.h"
#include "UI/TextLabel.h"
#include "UI/VellomarkModalShell.h"
#include "UI/VellomarkTheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace vellomark {

namespace {

constexpr int kCancelWidth = 92;
constexpr int kForwardWidth = 164;

VellomarkModalShellLayout reviewLayout()
{
    return {20, 18, 32, 14, 4, 22,   13,   36, 32, 14,   0.045, 32,
            22, 18, 18, 22, 0, 0.24, 0.02, 5,  1,  0.04, 20,    8};
}

// The words are picked when this runs, so it is called again on a language change. The pasted flag
// chooses the title, the symbol and the badge text.
VellomarkModalShellFields shellFields(const AppCopy& copy, bool pasted)
{
    return {pasted ? copy.pick("Review Pasted Text", "检查粘贴文本")
                   : copy.pick("Review OCR Text", "检查 OCR 文本"),
            std::nullopt,
            pasted ? QStringLiteral("doc.text") : QStringLiteral("text.viewfinder"),
            pasted ? copy.pick("Local text", "本地文本") : copy.pick("Local OCR", "本地识别"),
            VellomarkModalHeaderBadgeStyle::accent,
            std::nullopt,
            std::nullopt,
            820,
            580,
            {true},
            false,
            false,
            reviewLayout()};
}

// The pencil in its pale accent circle beside the section title; a screen reader hears that
// the text below can be edited.
class EditMark : public QWidget {
public:
    EditMark(ui::LanguageSource& language, QWidget* parent) : QWidget(parent)
    {
        setFixedSize(30, 30);
        // The lambda keeps a reference and looks the words up at each call, so the language source
        // has to outlive this widget.
        ui::exposeText(
            this, [&language] { return language.copy().pick("Editable text", "可编辑文本"); },
            QAccessible::Graphic);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::withOpacity(VellomarkTheme::accent(), 0.1));
        painter.drawEllipse(QRectF(rect()));
        ui::paintSymbol(painter, QRectF(rect()), QStringLiteral("pencil"), 14, VellomarkTheme::accent(),
                        ui::FontWeight::bold);
    }
};

// One warning line: the triangle and its text in orange, a warning to a screen reader.
QWidget* warningRow(ui::TextLabel*& label, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* symbol = new ui::SymbolView(QStringLiteral("exclamationmark.triangle"), 13, ui::systemOrange(),
                                      ui::FontWeight::semibold, QSize(16, 16), row);
    label = new ui::TextLabel(ui::systemFont(13, ui::FontWeight::semibold), ui::systemOrange(), 0, row);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    ui::exposeText(
        row, [text = label] { return text->text(); }, QAccessible::AlertMessage);
    return row;
}

} // namespace

// text_ is copied from the member session_, because the parameter has already been moved from.
// This relies on session_ being declared before text_.
OCRReviewSheet::OCRReviewSheet(OCRReviewSession session, OCRReviewPresentationContext context,
                               OCRReviewSheetCallbacks callbacks, ui::LanguageSource& language,
                               QWidget* parent)
    : QWidget(parent), session_(std::move(session)), context_(context), callbacks_(std::move(callbacks)),
      language_(language), text_(session_.text)
{
    setObjectName(QStringLiteral("ocrReviewSheet"));
    setAttribute(Qt::WA_NoSystemBackground);
    // C++ leaves the order of these arguments open, so buildContent() and buildFooter() must not
    // use each other's widgets, nor shell_, which is still null while they run.
    shell_ = new VellomarkModalShell(
        shellFields(language_.copy(), session_.createdFromManualText), [this] { cancel(); }, buildContent(),
        buildFooter(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);
    ui::applyLanguage(
        this,
        [this](const AppCopy& copy) {
            shell_->setFields(shellFields(copy, session_.createdFromManualText));
            editor_->setPlaceholder(session_.createdFromManualText
                                        ? copy.pick("Paste Text", "粘贴文本")
                                        : copy.pick("Review OCR Text", "检查 OCR 文本"));
            undo_->setLabel(copy.pick("Undo", "撤销"));
            redo_->setLabel(copy.pick("Redo", "重做"));
            // refresh() also writes the extract button's words, so they are renewed with the other
            // labels.
            refresh();
        },
        language_);
    // Loading the first text adds no undo step: the editor reports no edit for it, and
    // recordTextChange() ignores a text equal to text_.
    editor_->setText(text_);
    refresh();
}

OCRReviewSheet::~OCRReviewSheet() = default;

void OCRReviewSheet::setDismissAction(std::function<void()> dismiss)
{
    dismiss_ = std::move(dismiss);
}

QWidget* OCRReviewSheet::buildContent()
{
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    auto* title = new ui::TextLabel(ui::systemFont(18, ui::FontWeight::heavy), VellomarkTheme::primaryText(),
                                    1, content);
    const bool pasted = session_.createdFromManualText;
    const ui::TextProvider sectionTitle = [pasted](const AppCopy& copy) {
        return pasted ? copy.pick("Paste Text", "粘贴文本") : copy.pick("Recognized Text", "识别结果");
    };
    title->setText(sectionTitle, language_);
    ui::exposeText(
        title, [label = title] { return label->text(); }, QAccessible::Heading);
    undo_ = new OCRReviewHistoryButton(QStringLiteral("arrow.uturn.backward"), content);
    redo_ = new OCRReviewHistoryButton(QStringLiteral("arrow.uturn.forward"), content);
    counter_ = new ui::TabularLabel(ui::systemFont(15, ui::FontWeight::bold), VellomarkTheme::secondaryText(),
                                    content);
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counter_->setMinimumWidth(92);
    auto* history = new QHBoxLayout();
    history->setSpacing(18);
    history->addWidget(undo_);
    history->addWidget(redo_);
    header->addWidget(title);
    header->addWidget(new EditMark(language_, content));
    header->addStretch(1);
    header->addLayout(history);
    header->addWidget(counter_);
    column->addLayout(header);

    editor_ = new OCRReviewEditor(QString(), 282, content);
    // A screen reader names the text area after the section's title.
    ui::setAccessibleText(editor_->focusProxy(), sectionTitle, {}, language_);
    column->addWidget(editor_, 1);

    lowConfidenceRow_ = warningRow(lowConfidence_, content);
    lowConfidence_->setText(
        [](const AppCopy& copy) {
            return copy.pick("Some OCR blocks had low confidence. Review highlighted tasks carefully.",
                             "部分 OCR 内容置信度较低，请仔细检查标记任务。");
        },
        language_);
    tooLongRow_ = warningRow(tooLong_, content);
    tooLong_->setText(
        [](const AppCopy& copy) {
            return copy.aiExtractionTextTooLong(CaptureFlowText::kExtractionCharacterLimit);
        },
        language_);
    error_ = new ui::TextLabel(ui::systemFont(13, ui::FontWeight::semibold), VellomarkTheme::secondaryText(),
                               2, content);
    ui::exposeText(
        error_, [label = error_] { return label->text(); }, QAccessible::AlertMessage);
    auto* messages = new QVBoxLayout();
    messages->setSpacing(6);
    messages->addWidget(lowConfidenceRow_);
    messages->addWidget(tooLongRow_);
    messages->addWidget(error_);
    column->addLayout(messages);

    connect(editor_, &OCRReviewEditor::edited, this, &OCRReviewSheet::recordTextChange);
    connect(undo_, &QAbstractButton::clicked, this, &OCRReviewSheet::undoTextChange);
    connect(redo_, &QAbstractButton::clicked, this, &OCRReviewSheet::redoTextChange);
    return content;
}

QWidget* OCRReviewSheet::buildFooter()
{
    auto* footer = new QWidget();
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const VellomarkModalButtonStyle ghost = OCRReviewFooterGhostButtonStyle::style();
    cancel_ = makeConfirmationFooterButton(
        ghost, kCancelWidth, [](const AppCopy& copy) { return copy.pick("Cancel", "取消"); }, QString(),
        language_, footer);
    useText_ = makeConfirmationFooterButton(
        ghost, kForwardWidth,
        [](const AppCopy& copy) { return copy.pick("Review Text as Task", "用文本确认任务"); },
        QStringLiteral("list.bullet"), language_, footer);
    // These words depend on isExtracting_ at the moment the provider runs. refresh() sets the same
    // words when the flag changes, so the two places have to agree.
    extract_ = makeConfirmationFooterButton(
        OCRReviewFooterPrimaryButtonStyle::style(), kForwardWidth,
        [this](const AppCopy& copy) {
            return isExtracting_ ? copy.pick("Extracting", "提取中") : copy.pick("Extract Tasks", "提取任务");
        },
        QStringLiteral("sparkles"), language_, footer);
    row->addWidget(cancel_);
    row->addStretch(1);
    row->addWidget(useText_);
    row->addWidget(extract_);
    connect(cancel_, &QAbstractButton::clicked, this, &OCRReviewSheet::cancel);
    connect(useText_, &QAbstractButton::clicked, this, &OCRReviewSheet::useText);
    connect(extract_, &QAbstractButton::clicked, this, &OCRReviewSheet::startExtraction);
    return footer;
}

// The number differs from text_.size(), which counts UTF-16 units: a letter followed by a
// combining accent has size 2 but is one grapheme.
qsizetype OCRReviewSheet::characterCount() const
{
    return graphemeCount(text_);
}

// A count equal to the limit is still accepted; one more is too long. Spaces at the ends count
// too, although the host receives the trimmed text.
bool OCRReviewSheet::isTooLong() const
{
    return characterCount() > CaptureFlowText::kExtractionCharacterLimit;
}

// Without an OCR result the answer is false and nothing is dereferenced. It depends on the session
// alone, so editing the text does not remove the warning.
bool OCRReviewSheet::showsLowConfidenceWarning() const
{
    return session_.ocrResult && CaptureFlowText::hasLowConfidence(*session_.ocrResult);
}

void OCRReviewSheet::recordTextChange(const QString& text)
{
    // An unchanged text makes no step and, just as important, leaves the redo stack alone.
    if (text == text_) {
        return;
    }
    undoTextStack_.append(text_);
    // With 100 texts stored, the next edit makes 101 and the oldest is dropped, so undo reaches
    // back at most 100 edits.
    while (undoTextStack_.size() > kHistoryLimit) {
        undoTextStack_.removeFirst();
    }
    // The undone texts do not follow from the new one, so redo has nothing to offer after an edit.
    redoTextStack_.clear();
    text_ = text;
    editor_->setText(text_);
    refresh();
}

void OCRReviewSheet::undoTextChange()
{
    stepThroughHistory(undoTextStack_, redoTextStack_);
}

void OCRReviewSheet::redoTextChange()
{
    stepThroughHistory(redoTextStack_, undoTextStack_);
}

// With A, B on the undo stack and C as the text, undo leaves A there, shows B and puts C on the
// redo stack; redo reverses this. Each step moves one text across, so the two stacks together
// never grow here and need no limit of their own.
void OCRReviewSheet::stepThroughHistory(QStringList& from, QStringList& to)
{
    if (from.isEmpty()) {
        return;
    }
    to.append(text_);
    text_ = from.takeLast();
    editor_->setText(text_);
    refresh();
}

// Has to run after any change to text_, the stacks, aiError_ or isExtracting_, since the controls
// do not watch them.
void OCRReviewSheet::refresh()
{
    const bool tooLong = isTooLong();
    // Text made only of white space counts as empty and disables both forward buttons.
    const bool empty = trimmedText(text_).isEmpty();
    undo_->setEnabled(!undoTextStack_.isEmpty());
    redo_->setEnabled(!redoTextStack_.isEmpty());
    counter_->setText(QString::number(characterCount()) + QStringLiteral(" / ") +
                      QString::number(CaptureFlowText::kExtractionCharacterLimit));
    counter_->setColor(tooLong ? ui::systemOrange() : VellomarkTheme::secondaryText());
    lowConfidenceRow_->setVisible(showsLowConfidenceWarning());
    tooLongRow_->setVisible(tooLong);
    error_->setText(aiError_.value_or(QString()));
    error_->setVisible(aiError_.has_value());
    // The character limit binds extraction only: a text that is too long can still be reviewed
    // locally.
    useText_->setEnabled(!empty && !isExtracting_);
    extract_->setEnabled(!empty && !isExtracting_ && !tooLong);
    const AppCopy copy = language_.copy();
    extract_->setText(isExtracting_ ? copy.pick("Extracting", "提取中")
                                    : copy.pick("Extract Tasks", "提取任务"));
    // The two wordings can differ in width, so the footer's layout is told that the button's size
    // hint may have changed.
    extract_->updateGeometry();
}

void OCRReviewSheet::dismissIfSheet()
{
    if (context_ == OCRReviewPresentationContext::sheet && dismiss_) {
        dismiss_();
    }
}

void OCRReviewSheet::cancel()
{
    // The host's callback may delete this sheet. The QPointer then turns null, and no member is
    // touched afterwards.
    const QPointer<OCRReviewSheet> self(this);
    if (callbacks_.onCancel) {
        callbacks_.onCancel();
    }
    if (self) {
        dismissIfSheet();
    }
}

void OCRReviewSheet::useText()
{
    // Repeats the conditions under which refresh() disables the button, so the rule does not
    // depend on the button's state.
    if (trimmedText(text_).isEmpty() || isExtracting_) {
        return;
    }
    const QPointer<OCRReviewSheet> self(this);
    if (callbacks_.onUseText) {
        callbacks_.onUseText(trimmedText(text_));
    }
    if (self) {
        dismissIfSheet();
    }
}

void OCRReviewSheet::startExtraction()
{
    // A missing callback also stops here, before isExtracting_ is set, as no task would exist to
    // clear it.
    if (trimmedText(text_).isEmpty() || isExtracting_ || isTooLong() || !callbacks_.onExtractWithAI) {
        return;
    }
    // Set before the task starts, so a second click cannot start another; the refresh also hides
    // an earlier error. Cancel stays enabled.
    isExtracting_ = true;
    aiError_.reset();
    refresh();
    // The sheet may be closed while the host works: the answer then goes nowhere.
    auto run = [](QPointer<OCRReviewSheet> self, std::function<QCoro::Task<void>(QString)> extract,
                  QString text, AppCopy copy) -> QCoro::Task<void> {
        std::optional<QString> failure;
        try {
            // The call is inside the try as well, so a failure thrown before the first suspension
            // is caught too. The copied function lives in the coroutine's frame, so the host's
            // closure stays alive during the wait even if the sheet is destroyed.
            auto extraction = extract(std::move(text));
            co_await std::move(extraction);
        } catch (...) {
            // The message is in the language that was current when extraction began, because copy
            // was taken then.
            failure = CaptureFlowText::describe(std::current_exception(), copy).message;
        }
        if (!self) {
            co_return;
        }
        // Dismissing may delete the sheet, hence the second check. If it survives, as it can in a
        // floating panel, the code below makes it usable again.
        if (!failure) {
            self->dismissIfSheet();
            if (!self) {
                co_return;
            }
        }
        // On success failure is empty, so this clears the error; otherwise refresh() shows the
        // message and enables a new attempt if the text allows it.
        self->aiError_ = failure;
        self->isExtracting_ = false;
        self->refresh();
    };
    // Everything the coroutine needs is passed as a parameter and kept in its frame. Captures
    // would live in run, which is destroyed when this method returns, possibly before the task
    // ends. Edits made meanwhile do not reach the host, which has the text as it was at the start.
    startDetached(
        run(QPointer<OCRReviewSheet>(this), callbacks_.onExtractWithAI, trimmedText(text_), language_.copy()),
        "ocr_review_extraction_task_failed");
}

} // namespace vellomark
