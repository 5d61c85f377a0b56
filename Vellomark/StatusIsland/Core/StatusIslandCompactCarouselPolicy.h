#pragma once

#include "Core/TodoTaskSelection.h"

#include <QDateTime>

#include <optional>

namespace vellomark {

// Which task the compact pill names: the pill steps one task further every `interval`
// seconds of wall-clock time, whenever the island was built.
struct StatusIslandCompactCarouselPolicy {
    double interval = 3;

    std::optional<TodoTask> task(const TodoTaskSelection& tasks, const QDateTime& at) const;
};

} // namespace vellomark
