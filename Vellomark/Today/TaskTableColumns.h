#pragma once

#include <QRectF>

namespace vellomark {

// The columns the task table's header and rows share, so they line up: 12 points of padding
// at both ends, then check (56, centred), task (the rest), priority (120), due (160) and
// actions (142, centred).
struct TaskTableColumns {
    static constexpr qreal kPadding = 12;
    static constexpr qreal kCheckWidth = 56;
    static constexpr qreal kPriorityWidth = 120;
    static constexpr qreal kDueWidth = 160;
    static constexpr qreal kActionsWidth = 142;

    QRectF check;
    QRectF task;
    QRectF priority;
    QRectF due;
    QRectF actions;

    static TaskTableColumns of(const QRectF& row);
};

} // namespace vellomark
