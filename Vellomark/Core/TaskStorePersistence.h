#pragma once

#include "Core/TodoTask.h"

#include <optional>

namespace vellomark {

// Where the task store keeps its list. The store asks once, when it is created, for the
// stored list and hands over the whole list after every change.
//
// Contract of every implementation:
// - load() gives the list last saved, in its order, or nothing when no list was ever
//   stored (or the stored one cannot be read). Nothing and an empty list differ: on
//   nothing the store starts from its seed, on an empty list it starts empty.
// - save() stores the list whole, replacing what was stored. It neither throws nor
//   reports failure; when it fails, the previously stored value stays.
// Both are called on the GUI thread.
class TaskStorePersistence {
public:
    virtual ~TaskStorePersistence() = default;

    virtual std::optional<TodoTaskList> load() = 0;
    virtual void save(const TodoTaskList& tasks) = 0;
};

} // namespace vellomark
