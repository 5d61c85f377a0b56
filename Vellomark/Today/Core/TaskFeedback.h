#pragma once

#include "Core/TodoTask.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace vellomark {

// One message of the Today page's feedback bar. Every message gets a new id, so a newer
// message is never cleared by the timer of an older one.
struct TaskFeedback {
    // What the bar's Undo does.
    struct Action {
        enum class Kind { undoDone, restoreDeleted };
        Kind kind = Kind::undoDone;
        QUuid taskID;

        static Action undoDone(const QUuid& id) { return {Kind::undoDone, id}; }
        static Action restoreDeleted(const QUuid& id) { return {Kind::restoreDeleted, id}; }

        bool operator==(const Action&) const = default;
    };

    // A snooze taken back by Edit > Undo (the bar offers no button for it): the status and
    // due time the task had before.
    struct Unsnooze {
        QUuid taskID;
        TodoTaskStatus status = TodoTaskStatus::Todo;
        std::optional<QDateTime> dueAt;

        bool operator==(const Unsnooze&) const = default;
    };

    QUuid id;
    QString message;
    std::optional<Action> action;
    std::optional<Unsnooze> unsnooze;

    // Whether Edit > Undo takes something back while this message shows.
    bool canUndo() const { return action.has_value() || unsnooze.has_value(); }

    bool operator==(const TaskFeedback&) const = default;
};

} // namespace vellomark
