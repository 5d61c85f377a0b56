/*
 * Lays out, paints, hit-tests and describes one row of the task table from a task pointer and a
 * little display state. taskCell() places the pills and title, and partRect() places whatever
 * reacts to the pointer. paint(), partAt() and accessibleParts() all ask partRect(), so drawing,
 * clicks and keyboard focus agree on where things are. No layout is stored: callers must pass the
 * same row rectangle, runs and copy to each of these for the results to match. The task pointer
 * must be set before nearly any of the methods is called.
 */
#include "Today/TaskTableRow.h"

#include "AgentMonitoring/Core/AgentRunStore.h"
#include "Core/OutsideText.h"
#include "Today/AgentRunPill.h"
#include "Today/Core/TaskPillTexts.h"
#include "Today/RowIconButton.h"
#include "Today/SummaryLine.h"
#include "Today/TaskDueSummary.h"
#include "Today/TaskMetaPill.h"
#include "Today/TaskPrioritySummary.h"
#include "Today/TaskSourcePill.h"
#include "Today/TaskTableColumns.h"
#include "UI/Accessibility.h"
#include "UI/ActivityIndicator.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/PlainText.h"
#include "UI/Symbols.h"
#include "UI/TaskPriorityStyle.h"
#include "UI/VellomarkTheme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vellomark {

namespace {

// The gap after each pill, and also the space kept free at the right end of the task, priority and
// due columns.
constexpr qreal kTaskSpacing = 12;
constexpr qreal kSpinnerSide = 16;
// The check box of an open and of a done task.
const QString kCheckSymbol = QStringLiteral("square");
const QString kCheckedSymbol = QStringLiteral("checkmark.square.fill");
constexpr qreal kCheckSymbolSize = 16;
constexpr ui::FontWeight kCheckSymbolWeight = ui::FontWeight::semibold;

// taskCell() measures with this font and paint() draws with it. Both must pass the same flag, or
// the baseline could be off.
QFont titleFont(bool struck)
{
    QFont font = ui::systemFont(14, ui::FontWeight::semibold);
    font.setStrikeOut(struck);
    return font;
}

// Shared by partRect(), which reserves room for the "Done" text, and paint(), which draws it; a
// different font in one would shift the text against its button.
QFont doneFont()
{
    return ui::systemFont(13, ui::FontWeight::semibold);
}

// The baseline that centres a line's full height on centreY.
qreal baseline(qreal centreY, const QFontMetricsF& metrics)
{
    return centreY - metrics.height() / 2 + metrics.ascent();
}

} // namespace

// Judged against the row's own `now`, so every question asked of one row gets the same answer
// until the caller changes it. The task is dereferenced without a check.
TodoTaskDeadlineState TaskTableRow::deadlineState() const
{
    return task->displayDeadlineState(now, kDueSoonInterval);
}

QColor TaskTableRow::titleColor() const
{
    // Overdue is tested before done, so a finished task that still reads overdue keeps the danger
    // colour, with its title struck through.
    if (isOverdue()) {
        return VellomarkTheme::danger();
    }
    if (isDone()) {
        return ui::withOpacity(VellomarkTheme::secondaryText(), 0.66);
    }
    return VellomarkTheme::primaryText();
}

// For painting. Layout and accessibleParts() use settledActions() instead, so the buttons keep
// their places while the spinner stands in for them.
QList<TaskTableRow::Part> TaskTableRow::actions() const
{
    return isLoading ? QList<Part>() : settledActions();
}

QList<TaskTableRow::Part> TaskTableRow::settledActions() const
{
    if (isDone()) {
        return {Part::remove};
    }
    return {Part::edit, Part::snooze, Part::remove};
}

// The sizes and weights here must follow those used in paint(). The copy is needed only because
// TaskSourcePill::look() fills in the label along with the symbol.
void TaskTableRow::prepareSymbols(const AppCopy& copy)
{
    for (const QString& check : {kCheckSymbol, kCheckedSymbol}) {
        ui::prepareSymbol(check, kCheckSymbolSize, kCheckSymbolWeight);
    }
    for (const TodoTaskSource source : kAllTodoTaskSources) {
        TaskMetaPill::prepareSymbol(TaskSourcePill::look(source, copy));
    }
    SummaryLine::prepareSymbol(TaskPrioritySummary::symbol());
    for (const TodoTaskDeadlineState state :
         {TodoTaskDeadlineState::Overdue, TodoTaskDeadlineState::Scheduled}) {
        SummaryLine::prepareSymbol(TaskDueSummary::symbol(state));
    }
    for (const Part action : {Part::edit, Part::snooze, Part::remove}) {
        RowIconButton::prepareSymbol(symbol(action));
    }
}

// Parts that are not action buttons give an empty name.
QString TaskTableRow::symbol(Part part)
{
    switch (part) {
    case Part::edit:
        return QStringLiteral("pencil");
    case Part::snooze:
        return QStringLiteral("clock");
    case Part::remove:
        return QStringLiteral("trash");
    default:
        break;
    }
    return {};
}

// Serves as the tool tip of an action button and as the verb in its accessible name. The check box
// and the empty part give an empty string, and so have no tool tip.
QString TaskTableRow::help(Part part, const AppCopy& copy)
{
    switch (part) {
    case Part::edit:
        return copy.pick("Edit", "编辑");
    case Part::snooze:
        return copy.pick("Snooze", "稍后提醒");
    case Part::remove:
        return copy.pick("Delete", "删除");
    default:
        break;
    }
    return {};
}

TaskTableRow::TaskCell TaskTableRow::taskCell(const QRectF& row, const AgentRunStore& runs,
                                              const AppCopy& copy) const
{
    const TaskTableColumns c = TaskTableColumns::of(row);
    const qreal centreY = row.center().y();
    const qreal sourceWidth = TaskMetaPill::width(TaskSourcePill::look(task->source, copy));
    const std::optional<TaskMetaPill::Look> agent = AgentRunPill::look(runs, task->id, now, copy);
    const qreal agentWidth = agent ? TaskMetaPill::width(*agent) : 0;
    // Each pill brings its own trailing gap, so the title can start right at this offset.
    const qreal pillsWidth = sourceWidth + kTaskSpacing + (agent ? agentWidth + kTaskSpacing : 0);
    const QFontMetricsF metrics(titleFont(isDone()));

    // Example: in a task column 260 wide, pills of 80 and 90 take 80 + 12 + 90 + 12 = 194. Beside
    // them 260 - 12 - 194 = 54 is left, which is under 80, so the title goes below with 248.
    const qreal besideRoom = std::max<qreal>(0, c.task.width() - kTaskSpacing - pillsWidth);
    const qreal belowRoom = std::max<qreal>(0, c.task.width() - kTaskSpacing);

    TaskCell cell;
    // The second test matters when the column is so narrow that both rooms are 0: stacking would
    // gain nothing, so the row stays on one line.
    cell.stacked = besideRoom < kShortestTitleRoom && belowRoom > besideRoom;
    qreal pillTop = centreY - TaskMetaPill::kHeight / 2;
    if (cell.stacked) {
        constexpr qreal gap = 3;
        // Pill, gap and title are centred as one block, so the pill's top moves up by half of the
        // block's height.
        pillTop = centreY - (TaskMetaPill::kHeight + gap + metrics.height()) / 2;
        cell.title = QPointF(c.task.left(), pillTop + TaskMetaPill::kHeight + gap + metrics.ascent());
        cell.titleRoom = belowRoom;
    } else {
        cell.title = QPointF(c.task.left() + pillsWidth, baseline(centreY, metrics));
        cell.titleRoom = besideRoom;
    }
    cell.source = QRectF(c.task.left(), pillTop, sourceWidth, TaskMetaPill::kHeight);
    // Without a linked run cell.agent keeps its empty rectangle, which partAt() can never hit.
    if (agent) {
        cell.agent = QRectF(cell.source.right() + kTaskSpacing, pillTop, agentWidth, TaskMetaPill::kHeight);
    }
    return cell;
}

// An empty rectangle means the row does not have that part. Loading makes no difference here;
// partAt() and paint() deal with that themselves.
QRectF TaskTableRow::partRect(Part part, const QRectF& row, const AgentRunStore& runs,
                              const AppCopy& copy) const
{
    const TaskTableColumns c = TaskTableColumns::of(row);
    const qreal centreY = row.center().y();
    switch (part) {
    case Part::none:
        return {};
    case Part::check:
        // The click area is the whole column width and 44 high, much larger than the 16-point
        // symbol centred in it.
        return QRectF(c.check.left(), centreY - 22, c.check.width(), 44);
    case Part::sourcePill:
        return taskCell(row, runs, copy).source;
    case Part::agentPill:
        return taskCell(row, runs, copy).agent;
    case Part::edit:
    case Part::snooze:
    case Part::remove:
        break;
    }
    // The buttons' places come from the settled list, so a loading row still has rectangles for
    // its disabled accessible buttons.
    const QList<Part> shown = settledActions();
    const auto index = shown.indexOf(part);
    // A done task has no edit or snooze button.
    if (index < 0) {
        return {};
    }
    const qreal side = RowIconButton::kSide;
    qreal groupWidth = shown.size() * side + (shown.size() - 1) * kActionSpacing;
    qreal leading = 0;
    // The "Done" text and the gap after it count as part of the group, so text and button are
    // centred together and the button starts after them.
    if (isDone()) {
        leading = QFontMetricsF(doneFont()).horizontalAdvance(doneText(copy)) + kActionSpacing;
        groupWidth += leading;
    }
    // Example: with a side of 28, three buttons take 3 * 28 + 2 * 12 = 108, so the first starts 54
    // left of the column's centre and the next ones follow in steps of 40.
    const qreal left = c.actions.center().x() - groupWidth / 2 + leading;
    return QRectF(left + index * (side + kActionSpacing), centreY - side / 2, side, side);
}

// Tries each part's rectangle in turn, working the layout out again for each. A point on the title
// or on a summary matches nothing and gives none.
TaskTableRow::Part TaskTableRow::partAt(const QPointF& point, const QRectF& row, const AgentRunStore& runs,
                                        const AppCopy& copy) const
{
    const Part parts[] = {Part::check, Part::sourcePill, Part::agentPill,
                          Part::edit,  Part::snooze,     Part::remove};
    for (const Part part : parts) {
        // A loading row's controls take no clicks (its buttons are not even shown).
        if (isLoading &&
            (part == Part::check || part == Part::edit || part == Part::snooze || part == Part::remove)) {
            continue;
        }
        if (partRect(part, row, runs, copy).contains(point)) {
            return part;
        }
    }
    return Part::none;
}

// The pills' tips come from their looks, and the other parts fall through to help().
QString TaskTableRow::toolTip(Part part, const AgentRunStore& runs, const AppCopy& copy) const
{
    switch (part) {
    case Part::sourcePill:
        return TaskSourcePill::look(task->source, copy).toolTip();
    case Part::agentPill: {
        const std::optional<TaskMetaPill::Look> look = AgentRunPill::look(runs, task->id, now, copy);
        // A task without a run to show has no look, and so an empty tip.
        return look ? look->toolTip() : QString();
    }
    default:
        break;
    }
    return help(part, copy);
}

QString TaskTableRow::accessibleDescription(const AppCopy& copy, const QDateTime& currentDate) const
{
    const QString priority = copy.pick("%1 priority", "%1优先级").arg(ui::priorityName(task->priority, copy));
    // Two clocks are at work: the deadline state is judged by the row's `now`, while the wording
    // is given `currentDate`. The caller has to keep the two in step.
    const QString due = task->dueAt ? TaskPillTexts::dueText(*task->dueAt, deadlineState(), copy, currentDate)
                                    : copy.pick("No due time", "无截止时间");
    QStringList parts{priority, due, TaskPillTexts::sourceLabel(task->source, copy)};
    // A finished task's row says so, as its "Done" beside the row's buttons does.
    if (isDone()) {
        parts.prepend(doneText(copy));
    }
    return parts.join(copy.pick(", ", "，"));
}

// Goes through settledActions() and not actions(), so a loading row reports the same controls with
// the same ids, only disabled.
QList<ui::PaintedRowPart> TaskTableRow::accessibleParts(const QRectF& row, const AgentRunStore& runs,
                                                        const AppCopy& copy) const
{
    QList<ui::PaintedRowPart> parts;
    const QString title = ui::singleLineText(task->title);
    ui::PaintedRowPart check;
    check.id = static_cast<int>(Part::check);
    const QPointF centre = partRect(Part::check, row, runs, copy).center();
    // The focus ring goes round a 22-point square at the box's centre, not round the whole click
    // area.
    check.rect = QRectF(centre.x() - 11, centre.y() - 11, 22, 22).toAlignedRect();
    check.role = QAccessible::CheckBox;
    // The title is reduced to a single line first, as it is for painting; the action buttons'
    // names are built from the same text.
    check.name = title;
    check.checkable = true;
    check.checked = isDone();
    check.enabled = !isLoading;
    check.ring = ui::RingShape::roundedRect(4);
    parts << check;
    for (const Part action : settledActions()) {
        ui::PaintedRowPart button;
        button.id = static_cast<int>(action);
        button.rect = partRect(action, row, runs, copy).toAlignedRect();
        button.name = ui::actionOn(help(action, copy), title);
        button.enabled = !isLoading;
        button.ring = ui::RingShape::roundedRect(RowIconButton::kCornerRadius);
        parts << button;
    }
    return parts;
}

// Paints from the back to the front: hover tint, check box, pills and title, summaries, then the
// actions or the spinner. The outer save and restore hand the painter back as it came.
void TaskTableRow::paint(QPainter& painter, const QRectF& row, const AgentRunStore& runs, const AppCopy& copy,
                         const QDateTime& currentDate, qreal spinnerPhase) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (rowHover > 0) {
        // The tint grows with the hover amount and reaches an opacity of only 0.035 at full hover.
        painter.fillRect(row, ui::withOpacity(VellomarkTheme::accent(), 0.035 * rowHover));
    }
    const TaskTableColumns c = TaskTableColumns::of(row);
    const qreal centreY = row.center().y();
    const TodoTaskDeadlineState state = deadlineState();
    const bool overdue = state == TodoTaskDeadlineState::Overdue;

    // Check column.
    painter.save();
    // The dimming lies inside its own save and restore, so it touches the check box and nothing
    // painted after it.
    if (isLoading) {
        painter.setOpacity(0.45);
    }
    ui::paintSymbol(painter, partRect(Part::check, row, runs, copy), isDone() ? kCheckedSymbol : kCheckSymbol,
                    kCheckSymbolSize, VellomarkTheme::secondaryText(), kCheckSymbolWeight);
    painter.restore();

    // Task column: source pill, agent pill, title.
    const TaskCell cell = taskCell(row, runs, copy);
    TaskMetaPill::paint(painter, cell.source.left(), cell.source.center().y(),
                        TaskSourcePill::look(task->source, copy));
    // Asked with the same runs, task and `now` as in taskCell(), so a look here goes with a filled
    // cell.agent.
    if (const std::optional<TaskMetaPill::Look> agent = AgentRunPill::look(runs, task->id, now, copy)) {
        TaskMetaPill::paint(painter, cell.agent.left(), cell.agent.center().y(), *agent);
    }
    const QFont font = titleFont(isDone());
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(titleColor());
    // The title is elided to the room taskCell() left for it before isolatedText() sees it, so
    // nothing that call may add can be cut off by the ellipsis.
    painter.drawText(cell.title, isolatedText(metrics.elidedText(ui::singleLineText(task->title),
                                                                 Qt::ElideRight, cell.titleRoom)));

    // Priority and due columns.
    TaskPrioritySummary::paint(painter, c.priority.left(), centreY, c.priority.width() - kTaskSpacing,
                               task->priority, overdue, copy);
    // dueAt may be empty and is read only inside this branch; a task without a due time gets a
    // dash instead.
    if (task->dueAt) {
        TaskDueSummary::paint(painter, c.due.left(), centreY, c.due.width() - kTaskSpacing,
                              TaskPillTexts::dueText(*task->dueAt, state, copy, currentDate), state);
    } else {
        const QFont dashFont = ui::systemFont(13, ui::FontWeight::medium);
        const QFontMetricsF dashMetrics(dashFont);
        painter.setFont(dashFont);
        painter.setPen(ui::withOpacity(VellomarkTheme::secondaryText(), 0.7));
        painter.drawText(QPointF(c.due.left(), baseline(centreY, dashMetrics)), QStringLiteral("-"));
    }

    // Actions column.
    if (isLoading) {
        // The spinner takes the centre of the column, the point round which the hidden buttons are
        // laid out.
        ui::ActivityIndicator::paint(painter,
                                     QRectF(c.actions.center().x() - kSpinnerSide / 2,
                                            centreY - kSpinnerSide / 2, kSpinnerSide, kSpinnerSide),
                                     spinnerPhase, VellomarkTheme::secondaryText());
    } else {
        if (isDone()) {
            const QFont done = doneFont();
            const QFontMetricsF doneMetrics(done);
            const QRectF remove = partRect(Part::remove, row, runs, copy);
            painter.setFont(done);
            painter.setPen(VellomarkTheme::secondaryText());
            const QString text = doneText(copy);
            // Placed backwards from the Delete button: the text ends kActionSpacing before it,
            // which fills exactly the leading room partRect() set aside.
            painter.drawText(QPointF(remove.left() - kActionSpacing - doneMetrics.horizontalAdvance(text),
                                     baseline(centreY, doneMetrics)),
                             text);
        }
        // The row is not loading here, so actions() is the full settled list.
        for (const Part part : actions()) {
            RowIconButton::paint(painter, partRect(part, row, runs, copy), symbol(part),
                                 part == Part::remove ? RowIconButton::Role::destructive
                                                      : RowIconButton::Role::none,
                                 part == hoveredPart ? partHover : 0);
        }
    }
    painter.restore();
}

} // namespace vellomark
