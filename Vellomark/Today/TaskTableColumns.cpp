#include "Today/TaskTableColumns.h"

#include <algorithm>

namespace vellomark {

TaskTableColumns TaskTableColumns::of(const QRectF& row)
{
    TaskTableColumns c;
    const qreal top = row.top();
    const qreal height = row.height();
    const qreal left = row.left() + kPadding;
    const qreal right = row.right() - kPadding;
    c.check = QRectF(left, top, kCheckWidth, height);
    c.actions = QRectF(right - kActionsWidth, top, kActionsWidth, height);
    c.due = QRectF(c.actions.left() - kDueWidth, top, kDueWidth, height);
    c.priority = QRectF(c.due.left() - kPriorityWidth, top, kPriorityWidth, height);
    c.task = QRectF(c.check.right(), top, std::max<qreal>(0, c.priority.left() - c.check.right()), height);
    return c;
}

} // namespace vellomark
