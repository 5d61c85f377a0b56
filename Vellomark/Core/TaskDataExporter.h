#pragma once

#include "Core/TodoTask.h"

#include <QDateTime>
#include <QString>

namespace vellomark {

// Turns a list of tasks into CSV or Markdown text for copying into other tools. It only
// formats: the caller passes the tasks and the export time. Both formats list the tasks
// by creation time, oldest first (equal times keep the given order), join lines with a
// line feed and end without one. Dates are ISO 8601 UTC text with whole seconds.
struct TaskDataExporter {
    // A header line ("id,title,detail,status,priority,due_at,created_at,updated_at") and
    // one row per task. A field with a comma, line feed or double quote is quoted, its
    // quotes doubled.
    QString exportCSV(const TodoTaskList& tasks) const;
    // A heading with the export time and schema version, then one checklist entry per
    // task (or "No tasks."). Titles are written as they are.
    QString exportMarkdown(const TodoTaskList& tasks, const QDateTime& exportedAt) const;
};

} // namespace vellomark
