#include "Core/TaskDataExporter.h"

#include "Core/JsonCoding.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace vellomark {

namespace {

std::vector<const TodoTask*> oldestFirst(const TodoTaskList& tasks)
{
    std::vector<const TodoTask*> sorted;
    sorted.reserve(static_cast<std::size_t>(tasks.size()));
    for (const TodoTask& task : tasks) {
        sorted.push_back(&task);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TodoTask* a, const TodoTask* b) { return a->createdAt < b->createdAt; });
    return sorted;
}

QString csvField(QString field)
{
    field.replace(QLatin1Char('"'), QLatin1String("\"\""));
    if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('\n')) ||
        field.contains(QLatin1Char('"'))) {
        return QLatin1Char('"') + field + QLatin1Char('"');
    }
    return field;
}

QString optionalDate(const std::optional<QDateTime>& date)
{
    return date ? iso8601Text(*date) : QString();
}

} // namespace

QString TaskDataExporter::exportCSV(const TodoTaskList& tasks) const
{
    QStringList lines;
    lines.reserve(tasks.size() + 1);
    lines.append(QStringLiteral("id,title,detail,status,priority,due_at,created_at,updated_at"));
    for (const TodoTask* task : oldestFirst(tasks)) {
        const QStringList fields{
            uuidText(task->id),
            task->title,
            task->detail.value_or(QString()),
            toRaw(task->status),
            toRaw(task->priority),
            optionalDate(task->dueAt),
            iso8601Text(task->createdAt),
            iso8601Text(task->updatedAt),
        };
        QStringList escaped;
        escaped.reserve(fields.size());
        for (const QString& field : fields) {
            escaped.append(csvField(field));
        }
        lines.append(escaped.join(QLatin1Char(',')));
    }
    return lines.join(QLatin1Char('\n'));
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
        const QLatin1String box(task->status == TodoTaskStatus::Done ? "x" : " ");
        lines.append(QStringLiteral("- [") + box + QStringLiteral("] ") + task->title);
        lines.append(QStringLiteral("  - id: ") + uuidText(task->id));
        lines.append(QStringLiteral("  - status: ") + toRaw(task->status));
        lines.append(QStringLiteral("  - priority: ") + toRaw(task->priority));
        if (task->dueAt) {
            lines.append(QStringLiteral("  - due_at: ") + iso8601Text(*task->dueAt));
        }
        if (task->deletedAt) {
            lines.append(QStringLiteral("  - deleted_at: ") + iso8601Text(*task->deletedAt));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace vellomark
