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

    QUuid id;
    QString message;
    std::optional<Action> action;

    // Whether Undo and Edit > Undo take something back while this message shows.
    bool canUndo() const { return action.has_value(); }

    bool operator==(const TaskFeedback&) const = default;
};

} // namespace vellomark
