/*
 * Splits a row's rectangle into five adjoining columns of the same height. It finds how far the
 * task column falls short of its minimum, narrows the columns that can give way, then places check
 * from the left and actions, due and priority from the right. The task column takes what lies
 * between.
 */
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

    // What the task column lacks, shared by the other columns in proportion to what each can give.
    const qreal fixed = kCheckWidth + kPriorityWidth + kDueWidth + kActionsWidth;
    const qreal lacking = std::max<qreal>(0, kTaskMinimumWidth - (right - left - fixed));
    const qreal prioritySlack = kPriorityWidth - kPriorityMinimumWidth;
    const qreal dueSlack = kDueWidth - kDueMinimumWidth;
    const qreal actionsSlack = kActionsWidth - kActionsMinimumWidth;
    const qreal slack = prioritySlack + dueSlack + actionsSlack;
    // The share of its slack each column gives up, from 0 to 1; slack is 24 + 24 + 30 = 78. In a
    // row 723 wide the task column would get 221 and lacks 39, so the share is 0.5: priority
    // becomes 108, due 148 and actions 127, and the task column gets its 260.
    const qreal given = std::min(lacking, slack) / slack;

    c.check = QRectF(left, top, kCheckWidth, height);
    const qreal actionsWidth = kActionsWidth - actionsSlack * given;
    const qreal dueWidth = kDueWidth - dueSlack * given;
    const qreal priorityWidth = kPriorityWidth - prioritySlack * given;
    c.actions = QRectF(right - actionsWidth, top, actionsWidth, height);
    c.due = QRectF(c.actions.left() - dueWidth, top, dueWidth, height);
    c.priority = QRectF(c.due.left() - priorityWidth, top, priorityWidth, height);
    // In a row of 424 points or less nothing is left for the task, and the width stays at 0
    // instead of going negative.
    c.task = QRectF(c.check.right(), top, std::max<qreal>(0, c.priority.left() - c.check.right()), height);
    return c;
}

} // namespace vellomark
