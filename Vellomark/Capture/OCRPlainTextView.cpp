#include "Capture/OCRPlainTextView.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/VellomarkTheme.h"

#include <QMimeData>

namespace vellomark {

OCRPlainTextView::OCRPlainTextView(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFont(ui::systemFont(15, ui::FontWeight::regular));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setUndoRedoEnabled(true);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette palette = this->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Window, Qt::transparent);
        palette.setColor(group, QPalette::Text, ui::blackAt(0.85));
        palette.setColor(group, QPalette::Highlight, ui::withOpacity(VellomarkTheme::accent(), 0.25));
        palette.setColor(group, QPalette::HighlightedText, ui::blackAt(0.85));
    }
    setPalette(palette);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingFromBinding_) {
            emit edited(toPlainText());
        }
    });
}

void OCRPlainTextView::setTextFromBinding(const QString& text)
{
    if (toPlainText() == text) {
        return;
    }
    settingFromBinding_ = true;
    setPlainText(text);
    settingFromBinding_ = false;
}

bool OCRPlainTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return source != nullptr && source->hasText();
}

void OCRPlainTextView::insertFromMimeData(const QMimeData* source)
{
    if (source != nullptr && source->hasText()) {
        textCursor().insertText(source->text());
    }
}

} // namespace vellomark
