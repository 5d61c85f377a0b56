#include "UI/PlainText.h"

#include <QLabel>
#include <QTextDocument>
#include <QWidget>

namespace vellomark::ui {

QString plainToolTip(const QString& text)
{
    if (text.isEmpty()) {
        return {};
    }
    // Qt shows a tool tip as rich text when it merely looks like markup; an escaped paragraph
    // is always rich text and always shows the characters themselves.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void setPlainToolTip(QWidget* widget, const QString& text)
{
    if (widget != nullptr) {
        widget->setToolTip(plainToolTip(text));
        // A screen reader hears the text itself, not the markup that keeps it literal.
        widget->setAccessibleDescription(text);
    }
}

void makePlain(QLabel* label)
{
    if (label == nullptr) {
        return;
    }
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
}

QString singleLineText(QString text)
{
    for (QChar& c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = QLatin1Char(' ');
        }
    }
    return text;
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    makePlain(label);
    label->setText(text);
    return label;
}

} // namespace vellomark::ui
