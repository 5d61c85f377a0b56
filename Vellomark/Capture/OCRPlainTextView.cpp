#include "Capture/OCRPlainTextView.h"

#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/VellomarkTheme.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextLayout>

namespace vellomark {

OCRPlainTextView::OCRPlainTextView(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFont(ui::systemFont(15, ui::FontWeight::regular));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setUndoRedoEnabled(true);
    // Tab leaves the text for the sheet's buttons, as everywhere else in the application; a
    // pasted tab stays in the text.
    setTabChangesFocus(true);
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

QList<OCRPlainTextView::LinePlace> OCRPlainTextView::visibleLinePlaces() const
{
    QList<LinePlace> places;
    const QTextBlock firstShown = firstVisibleBlock();
    const QPointF offset = contentOffset();
    const qreal bottom = viewport()->height();
    int number = 1;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // A block is a paragraph; the other line breaks stay inside its text.
        const QString text = block.text();
        QList<int> starts{0};
        for (int i = 0; i < text.size(); ++i) {
            if (isLineBreak(text.at(i))) {
                starts.append(i + 1);
            }
        }
        if (block.blockNumber() < firstShown.blockNumber() || !block.isVisible()) {
            number += static_cast<int>(starts.size());
            continue;
        }
        const QRectF bounds = blockBoundingGeometry(block).translated(offset);
        if (bounds.top() > bottom) {
            break;
        }
        const QTextLayout* layout = block.layout();
        for (const int start : starts) {
            const QTextLine line = layout != nullptr ? layout->lineForTextPosition(start) : QTextLine();
            if (!line.isValid()) {
                if (start == 0) {
                    places.append(
                        {number, QRectF(bounds.topLeft(), QSizeF(bounds.width(), fontMetrics().height()))});
                }
            } else if (line.textStart() == start) {
                places.append(
                    {number, QRectF(bounds.left(), bounds.top() + line.y(), bounds.width(), line.height())});
            }
            ++number;
        }
    }
    return places;
}

bool OCRPlainTextView::isLineBreak(QChar character)
{
    switch (character.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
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
