#include "Core/TextMetrics.h"

#include <QTextBoundaryFinder>

namespace vellomark {

qsizetype graphemeCount(const QString& text)
{
    if (text.isEmpty()) {
        return 0;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

QString graphemePrefix(const QString& text, qsizetype maxCount)
{
    if (maxCount <= 0) {
        return {};
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype end = 0;
    while (count < maxCount) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1) {
            return text;
        }
        end = next;
        ++count;
    }
    return text.left(end);
}

QString trimmedText(const QString& text)
{
    // QChar::isSpace covers exactly the Unicode white-space and newline sets.
    return text.trimmed();
}

std::optional<QString> trimmedNonEmpty(const QString& text)
{
    QString trimmed = trimmedText(text);
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

} // namespace vellomark
