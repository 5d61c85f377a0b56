#pragma once

#include "Core/TodoTask.h"

#include <ostream>

namespace vellomark {

// GoogleTest finds a printer through the printed type's namespace: failures then show the
// task instead of its raw bytes.
inline void PrintTo(const TodoTask& task, std::ostream* out)
{
    *out << "{" << task.id.toString(QUuid::WithoutBraces).left(8).toStdString() << " \""
         << task.title.toStdString() << "\" created " << task.createdAt.toMSecsSinceEpoch() << " key "
         << task.sourceKey.value_or(QStringLiteral("-")).toStdString() << "}";
}

} // namespace vellomark
