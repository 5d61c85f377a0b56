/*
 * Builds export text in memory from a task list, as comma-separated rows or as a Markdown
 * checklist. Both methods take pointers to the tasks in creation order from one shared helper,
 * then append to a growing result, and neither changes a task. CSV values pass through a quoting
 * helper, while Markdown lines are gathered in a list and joined at the end.
 */
#include "Core/TaskDataExporter.h"

#include "Core/JsonCoding.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace vellomark {

namespace {

// Sorts pointers, so no task is copied. They point into `tasks`, which must outlive the result and
// stay unmodified while it is in use.
std::vector<const TodoTask*> oldestFirst(const TodoTaskList& tasks)
{
    std::vector<const TodoTask*> sorted;
    sorted.reserve(static_cast<std::size_t>(tasks.size()));
    for (const TodoTask& task : tasks) {
        sorted.push_back(&task);
    }
    // The sort must be stable: tasks created at 5, 3 and 5 come out as the second, the first, then
    // the third.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TodoTask* a, const TodoTask* b) { return a->createdAt < b->createdAt; });
    return sorted;
}

// Appends one field, quoted (its quotes doubled) when it holds a comma, a line break (line
// feed or carriage return) or a double quote, as RFC 4180 asks.
void appendCsvField(QString& out, const QString& field)
{
    const bool needsQuotes = std::any_of(field.begin(), field.end(), [](QChar c) {
        return c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
               c == QLatin1Char('"');
    });
    if (!needsQuotes) {
        out += field;
        return;
    }
    out += QLatin1Char('"');
    // Inside the quotes only a quote needs doubling; commas and line breaks stay as they are. The
    // field a"b,c is written as "a""b,c".
    for (const QChar c : field) {
        if (c == QLatin1Char('"')) {
            out += QLatin1Char('"');
        }
        out += c;
    }
    out += QLatin1Char('"');
}

// A missing date becomes an empty field, so the columns after it keep their places.
QString optionalDate(const std::optional<QDateTime>& date)
{
    return date ? iso8601Text(*date) : QString();
}

} // namespace

QString TaskDataExporter::exportCSV(const TodoTaskList& tasks) const
{
    // The names here and the `fields` array below must keep the same order and number, since
    // nothing else ties a value to its column.
    QString out = QStringLiteral("id,title,detail,status,priority,due_at,created_at,updated_at");
    out.reserve(out.size() + tasks.size() * 192);
    for (const TodoTask* task : oldestFirst(tasks)) {
        const QString fields[] = {
            uuidText(task->id),
            task->title,
            task->detail.value_or(QString()),
            toRaw(task->status),
            toRaw(task->priority),
            optionalDate(task->dueAt),
            iso8601Text(task->createdAt),
            iso8601Text(task->updatedAt),
        };
        // The line feed goes before each row, so the text never ends with one and an empty list
        // gives the header alone.
        out += QLatin1Char('\n');
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            if (i > 0) {
                out += QLatin1Char(',');
            }
            appendCsvField(out, fields[i]);
        }
    }
    return out;
}

QString TaskDataExporter::exportMarkdown(const TodoTaskList& tasks, const QDateTime& exportedAt) const
{
    QStringList lines{
        QStringLiteral("# Vellomark Export"),
        QString(),
        QStringLiteral("Exported at: ") + iso8601Text(exportedAt),
        QStringLiteral("Schema version: 1"),
        QString(),
    };
    if (tasks.isEmpty()) {
        lines.append(QStringLiteral("No tasks."));
    }
    for (const TodoTask* task : oldestFirst(tasks)) {
        // Only Done ticks the box; every other status leaves it empty and is told apart by the
        // status line below.
        const QLatin1String box(task->status == TodoTaskStatus::Done ? "x" : " ");
        lines.append(QStringLiteral("- [") + box + QStringLiteral("] ") + task->title);
        lines.append(QStringLiteral("  - id: ") + uuidText(task->id));
        lines.append(QStringLiteral("  - status: ") + toRaw(task->status));
        lines.append(QStringLiteral("  - priority: ") + toRaw(task->priority));
        if (task->dueAt) {
            lines.append(QStringLiteral("  - due_at: ") + iso8601Text(*task->dueAt));
        }
        // Deletion shows only in this format, as the CSV has no column for it.
        if (task->deletedAt) {
            lines.append(QStringLiteral("  - deleted_at: ") + iso8601Text(*task->deletedAt));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace vellomark
