#pragma once

#include "Core/AppCopy.h"
#include "Core/TodoTask.h"
#include "Today/RowIconButton.h"
#include "UI/PaintedRowList.h"

#include <QDateTime>
#include <QRectF>
#include <QString>

class QPainter;

namespace vellomark {

class AgentRunStore;

// One task of the task table, painted (the table builds no widgets per row): the check box,
// the source and agent pills with the title, the priority and due summaries and the row's
// actions. A DONE task shows "Done" and Delete; a task with a change in progress shows only
// a spinner and ignores its check box. Judged with the displayed deadline state, so a DONE
// task past its due time reads overdue.
struct TaskTableRow {
    // The parts of a row that react to the pointer.
    enum class Part { none, check, sourcePill, agentPill, edit, snooze, remove };

    static constexpr qreal kHeight = 48;
    static constexpr qreal kActionSpacing = 12;

    const TodoTask* task = nullptr;
    QDateTime now;
    bool isLoading = false;
    // The row's hover amount (0 to 1) and the hovered button with its own amount.
    qreal rowHover = 0;
    Part hoveredPart = Part::none;
    qreal partHover = 0;

    TodoTaskDeadlineState deadlineState() const;
    bool isOverdue() const { return deadlineState() == TodoTaskDeadlineState::Overdue; }
    bool isDone() const { return task->status == TodoTaskStatus::Done; }
    QColor titleColor() const;
    // The action buttons shown, left to right (none while loading).
    QList<Part> actions() const;
    // The action buttons the row has, left to right, whether shown now or hidden by the spinner.
    QList<Part> settledActions() const;
    QString doneText(const AppCopy& copy) const { return copy.pick("Done", "已完成"); }

    // Where the task column's pills and title go in a row of `row`: on one line, the title
    // after the pills in the room they leave (a longer title is cut with an ellipsis). Only
    // where the pills leave the title less than kShortestTitleRoom (the narrowest windows)
    // does it go under them, on one line of the column's whole width, so it never vanishes.
    static constexpr qreal kShortestTitleRoom = 80;
    struct TaskCell {
        QRectF source;
        // Empty when no agent run is linked to the task.
        QRectF agent;
        // The start of the title's baseline and the width it may take.
        QPointF title;
        qreal titleRoom = 0;
        bool stacked = false;
    };
    TaskCell taskCell(const QRectF& row, const AgentRunStore& runs, const AppCopy& copy) const;

    // Where each part lies in a row of `row` (only the parts the row shows).
    QRectF partRect(Part part, const QRectF& row, const AgentRunStore& runs, const AppCopy& copy) const;
    // The part under `point` (row coordinates); none over a disabled control.
    Part partAt(const QPointF& point, const QRectF& row, const AgentRunStore& runs,
                const AppCopy& copy) const;
    QString toolTip(Part part, const AgentRunStore& runs, const AppCopy& copy) const;

    // Has the symbols rows draw (the check box, the source pill, the priority and due
    // summaries, the action buttons) made ahead, for a table whose rows are drawn soon.
    static void prepareSymbols(const AppCopy& copy);
    // Paints the row into `row`. `currentDate` judges the due text's today and tomorrow;
    // `spinnerPhase` turns the spinner of a loading row.
    void paint(QPainter& painter, const QRectF& row, const AgentRunStore& runs, const AppCopy& copy,
               const QDateTime& currentDate, qreal spinnerPhase) const;

    // What a screen reader says of the row after its title: the priority, the due time and
    // the source, e.g. "High priority, Due Today 15:00, Self-created"; a done task's begins with
    // "Done".
    QString accessibleDescription(const AppCopy& copy, const QDateTime& currentDate) const;
    // The controls of the row for the keyboard and a screen reader, in the order Tab walks
    // them: the check box (named after the task) and the action buttons, each named after
    // what it does and the task ("Edit Buy milk"); all disabled while loading, so the keyboard
    // stays on the control it was on while the spinner shows. Their ids are the Part values.
    QList<ui::PaintedRowPart> accessibleParts(const QRectF& row, const AgentRunStore& runs,
                                              const AppCopy& copy) const;

    static QString symbol(Part part);
    static QString help(Part part, const AppCopy& copy);
};

} // namespace vellomark
