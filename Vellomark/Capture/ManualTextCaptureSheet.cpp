#include "Capture/ManualTextCaptureSheet.h"

#include "Capture/FloatingCaptureErrorView.h"
#include "Core/TextMetrics.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkModalShell.h"
#include "UI/VellomarkModalTextEditor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace vellomark {

namespace {

// The text box never gets shorter than this; a host too small for it scrolls the box.
constexpr int kShortestEditor = 120;

VellomarkModalShellFields sheetFields(const AppCopy& copy)
{
    return {
        copy.pick("Paste Text", "粘贴文本"),
        copy.pick(
            "Use this fallback when OCR fails. Text stays local unless you explicitly choose AI extraction.",
            "OCR 失败时可使用此兜底。除非你明确选择 AI 提取，否则文本仅保留在本地。"),
        std::nullopt,
        std::nullopt,
        VellomarkModalHeaderBadgeStyle::accent,
        std::nullopt,
        std::nullopt,
        640,
        460,
        {false},
        true,
        true,
        FloatingCaptureErrorView::cardLayout()};
}

} // namespace

ManualTextCaptureSheet::ManualTextCaptureSheet(const QString& text,
                                               std::function<void(const QString&)> onTextChanged,
                                               std::function<void()> onExtract, ui::LanguageSource& language,
                                               QWidget* parent)
    : QWidget(parent), onTextChanged_(std::move(onTextChanged)), onExtract_(std::move(onExtract))
{
    setObjectName(QStringLiteral("manualTextCaptureSheet"));
    setAttribute(Qt::WA_NoSystemBackground);
    editor_ = new VellomarkModalTextEditor(QString(), kShortestEditor, true);
    editor_->setText(text);
    editor_->setAccessibleText(
        [](const AppCopy& copy) { return copy.pick("Text to review", "待检查的文本"); }, language);

    auto* footer = new QWidget();
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    auto* cancel = new VellomarkModalButton(VellomarkModalButtonKind::quiet, QString(), footer);
    cancel->setLocalizedText([](const AppCopy& copy) { return copy.pick("Cancel", "取消"); }, language);
    auto* review = new VellomarkModalButton(VellomarkModalButtonKind::primary, QString(), footer);
    review->setLocalizedText([](const AppCopy& copy) { return copy.pick("Review Text", "检查文本"); },
                             language);
    review->setSymbol(QStringLiteral("text.viewfinder"));
    row->addWidget(cancel);
    row->addStretch(1);
    row->addWidget(review);
    cancel_ = cancel;
    review_ = review;

    shell_ = new VellomarkModalShell(
        sheetFields(language.copy()), [this] { dismiss(); }, editor_, footer, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);

    connect(editor_, &VellomarkModalTextEditor::textChanged, this, [this](const QString& changed) {
        if (onTextChanged_) {
            onTextChanged_(changed);
        }
        refresh();
    });
    connect(cancel_, &QAbstractButton::clicked, this, &ManualTextCaptureSheet::dismiss);
    connect(review_, &QAbstractButton::clicked, this, [this] {
        const QPointer<ManualTextCaptureSheet> self(this);
        if (onExtract_) {
            onExtract_();
        }
        if (self) {
            dismiss();
        }
    });
    ui::applyLanguage(
        this,
        [this](const AppCopy& copy) {
            shell_->setFields(sheetFields(copy));
            editor_->setPlaceholder(copy.pick("Paste Text", "粘贴文本"));
        },
        language);
    if (QScrollArea* area = shell_->scrollArea()) {
        area->viewport()->installEventFilter(this);
    }
    refresh();
}

bool ManualTextCaptureSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && shell_->scrollArea() != nullptr &&
        watched == shell_->scrollArea()->viewport()) {
        fitEditor();
    }
    return QWidget::eventFilter(watched, event);
}

void ManualTextCaptureSheet::fitEditor()
{
    // The box fills the content area between the header and the footer, so that all of it
    // shows and nothing scrolls at the sheet's size.
    QScrollArea* area = shell_->scrollArea();
    if (area == nullptr || area->widget() == nullptr || area->widget()->layout() == nullptr) {
        return;
    }
    const QMargins margins = area->widget()->layout()->contentsMargins();
    const int room = area->viewport()->height() - margins.top() - margins.bottom();
    const int height = std::max(kShortestEditor, room);
    if (editor_->height() != height || editor_->minimumHeight() != height) {
        editor_->setFixedHeight(height);
    }
}

void ManualTextCaptureSheet::setDismissAction(std::function<void()> dismiss)
{
    dismiss_ = std::move(dismiss);
}

void ManualTextCaptureSheet::refresh()
{
    review_->setEnabled(!trimmedText(editor_->text()).isEmpty());
}

void ManualTextCaptureSheet::dismiss()
{
    if (dismiss_) {
        dismiss_();
    }
}

} // namespace vellomark
