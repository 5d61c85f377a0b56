#pragma once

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

    bool operator==(const TaskFeedback&) const = default;
};

} // namespace vellomark
