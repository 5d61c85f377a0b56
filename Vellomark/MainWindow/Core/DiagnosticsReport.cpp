/*
 * Writes the report as plain text, one line per item in list order; a report without items gives
 * an empty string.
 */
#include "MainWindow/Core/DiagnosticsReport.h"

#include <QStringList>

namespace vellomark {

QString DiagnosticsReport::asText() const
{
    QStringList lines;
    lines.reserve(items.size());
    for (const DiagnosticsItem& item : items) {
        lines.append(item.title + QStringLiteral(": ") + item.value);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace vellomark
