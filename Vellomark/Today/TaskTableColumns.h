#pragma once

#include <QRectF>

namespace vellomark {

// The columns the task table's header and rows share, so they line up: 12 points of padding
// at both ends, then check (56, centred), task (the rest), priority (120), due (160) and
// actions (142, centred). In a narrow table the priority, due and actions columns give up
// width, each down to what its contents need, until the task column has room for a task's
// two pills with a title under them.
struct TaskTableColumns {
    static constexpr qreal kPadding = 12;
    static constexpr qreal kCheckWidth = 56;
    static constexpr qreal kPriorityWidth = 120;
    static constexpr qreal kDueWidth = 160;
    static constexpr qreal kActionsWidth = 142;
    static constexpr qreal kTaskMinimumWidth = 260;
    static constexpr qreal kPriorityMinimumWidth = 96;
    static constexpr qreal kDueMinimumWidth = 136;
    static constexpr qreal kActionsMinimumWidth = 112;

    QRectF check;
    QRectF task;
    QRectF priority;
    QRectF due;
    QRectF actions;

    static TaskTableColumns of(const QRectF& row);
};

} // namespace vellomark
