#include "Core/TodoTaskSelection.h"

#include <numeric>

namespace vellomark {

TodoTaskSelection::TodoTaskSelection(TodoTaskList tasks) : tasks_(std::move(tasks))
{
    rows_.resize(tasks_.size());
    std::iota(rows_.begin(), rows_.end(), qsizetype(0));
}

TodoTaskSelection::TodoTaskSelection(TodoTaskList tasks, QList<qsizetype> rows)
    : tasks_(std::move(tasks)), rows_(std::move(rows))
{
}

TodoTaskSelection TodoTaskSelection::mid(qsizetype position, qsizetype length) const
{
    return {tasks_, rows_.mid(position, length)};
}

TodoTaskSelection TodoTaskSelection::picked(const QList<qsizetype>& positions) const
{
    QList<qsizetype> rows;
    rows.reserve(positions.size());
    for (const qsizetype position : positions) {
        rows.append(rows_.at(position));
    }
    return {tasks_, std::move(rows)};
}

void TodoTaskSelection::append(const TodoTaskSelection& other)
{
    if (other.isEmpty()) {
        return;
    }
    if (isEmpty()) {
        *this = other;
        return;
    }
    // constData() reads without detaching: equal pointers mean one shared list.
    if (tasks_.constData() == other.tasks_.constData() && tasks_.size() == other.tasks_.size()) {
        rows_.append(other.rows_);
        return;
    }
    TodoTaskList combined = toList();
    combined.append(other.toList());
    *this = TodoTaskSelection(std::move(combined));
}

TodoTaskList TodoTaskSelection::toList() const
{
    TodoTaskList list;
    list.reserve(size());
    for (const qsizetype row : rows_) {
        list.append(tasks_[row]);
    }
    return list;
}

bool TodoTaskSelection::operator==(const TodoTaskSelection& other) const
{
    if (size() != other.size()) {
        return false;
    }
    if (tasks_.constData() == other.tasks_.constData() && rows_ == other.rows_) {
        return true;
    }
    return std::equal(begin(), end(), other.begin());
}

} // namespace vellomark
