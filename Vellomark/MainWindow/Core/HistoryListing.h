#pragma once

#include "Core/AppCopy.h"
#include "Core/TodoTask.h"

#include <QDateTime>

namespace vellomark {

class TaskStore;

// What the history page lists, derived from the store's recent history (at most 100 tasks,
// latest first): the done tasks that are not deleted, the deleted tasks whatever their
// status, and how many tasks are open now.
struct HistoryListing {
    TodoTaskList done;
    TodoTaskList deleted;
    int openCount = 0;

    static HistoryListing of(const TaskStore& taskStore, const QDateTime& now);
};

// How long ago `since` was at `now`, in whole units ("just now", "5 minutes ago",
// "3 days ago" / "刚刚", "5分钟前", "3天前"). A time in the future reads as just now.
QString relativeElapsedText(const QDateTime& since, const QDateTime& now, const AppCopy& copy);

} // namespace vellomark
