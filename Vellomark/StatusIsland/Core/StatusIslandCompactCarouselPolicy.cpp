/*
 * Picks a task by counting whole intervals since a fixed date and wrapping the count round the
 * list, so no position is stored and the same list and time give the same task.
 */
#include "StatusIsland/Core/StatusIslandCompactCarouselPolicy.h"

#include <QTimeZone>

#include <cmath>

namespace vellomark {

std::optional<TodoTask> StatusIslandCompactCarouselPolicy::task(const TodoTaskSelection& tasks,
                                                                const QDateTime& at) const
{
    if (tasks.isEmpty()) {
        return std::nullopt;
    }
    if (interval <= 0) {
        return tasks.constFirst();
    }
    static const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    const double seconds = static_cast<double>(referenceDate.msecsTo(at)) / 1000.0;
    // Times before 2001 stay on the first task. With 3 tasks and an interval of 3, second 10 is
    // slot 3, which wraps to index 0.
    const double slot = std::max(0.0, std::floor(seconds / interval));
    const auto index = static_cast<qsizetype>(std::fmod(slot, static_cast<double>(tasks.size())));
    return tasks.at(index);
}

} // namespace vellomark
