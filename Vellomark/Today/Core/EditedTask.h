#pragma once

#include "Core/TodoTask.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vellomark {

// What the task editor hands to its caller when the user saves: the title trimmed and never
// empty, the notes (absent when blank), the priority and the due time (absent for none).
struct EditedTask {
    QString title;
    std::optional<QString> detail;
    TodoTaskPriority priority = TodoTaskPriority::Medium;
    std::optional<QDateTime> dueAt;

    bool operator==(const EditedTask&) const = default;
};

} // namespace vellomark
