#pragma once

#include "Core/TodoTask.h"

#include <QList>

#include <initializer_list>
#include <iterator>

namespace vellomark {

// Some tasks of a task list, in an order of their own, read where the list keeps them. It
// shares the list (as any copy of a QList does, until one of them changes) and holds one
// index per task: a view that orders thousands of tasks keeps 8 bytes for each instead of a
// copy of the task.
class TodoTaskSelection {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TodoTask;
        using difference_type = qsizetype;
        using pointer = const TodoTask*;
        using reference = const TodoTask&;

        const_iterator() = default;
        const TodoTask& operator*() const { return (*selection_)[position_]; }
        const TodoTask* operator->() const { return &(*selection_)[position_]; }
        const_iterator& operator++()
        {
            ++position_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++position_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return position_ == other.position_; }

    private:
        friend class TodoTaskSelection;
        const_iterator(const TodoTaskSelection* selection, qsizetype position)
            : selection_(selection), position_(position)
        {
        }

        const TodoTaskSelection* selection_ = nullptr;
        qsizetype position_ = 0;
    };

    TodoTaskSelection() = default;
    // Every task of `tasks`, in their order.
    TodoTaskSelection(TodoTaskList tasks); // NOLINT(google-explicit-constructor): a list is a selection
    TodoTaskSelection(std::initializer_list<TodoTask> tasks) : TodoTaskSelection(TodoTaskList(tasks)) {}
    // The tasks of `tasks` at `rows`, in that order; every row must be an index of `tasks`.
    TodoTaskSelection(TodoTaskList tasks, QList<qsizetype> rows);

    qsizetype size() const { return rows_.size(); }
    bool isEmpty() const { return rows_.isEmpty(); }
    const TodoTask& operator[](qsizetype index) const { return tasks_[rows_[index]]; }
    const TodoTask& at(qsizetype index) const { return tasks_.at(rows_.at(index)); }
    const TodoTask& constFirst() const { return at(0); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // The tasks from `position`, at most `length` of them (all the rest when negative).
    TodoTaskSelection mid(qsizetype position, qsizetype length = -1) const;
    // The tasks at `positions` of this selection, in that order.
    TodoTaskSelection picked(const QList<qsizetype>& positions) const;
    // Leaves out the tasks `predicate` accepts.
    template <typename Predicate> void removeIf(Predicate predicate)
    {
        // at(): the non-const operator[] would detach the shared list and copy every task.
        rows_.removeIf([this, &predicate](qsizetype row) { return predicate(tasks_.at(row)); });
    }
    // Adds the tasks of `other` after these. Selections of one list stay indices into it;
    // from another list, the tasks of both are copied into a list of their own.
    void append(const TodoTaskSelection& other);
    // The selected tasks as a list of their own.
    TodoTaskList toList() const;

    // The same tasks in the same order.
    bool operator==(const TodoTaskSelection& other) const;

private:
    TodoTaskList tasks_;
    QList<qsizetype> rows_;
};

} // namespace vellomark
