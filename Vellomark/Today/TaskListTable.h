#pragma once

#include "Core/TodoTaskSelection.h"
#include "Today/TaskTableRow.h"
#include "UI/LanguageSource.h"

#include <QDateTime>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;

namespace vellomark {

class AgentRunStore;
class Clock;
class EmptyTaskCard;
namespace ui {
class PaintedRowList;
class TextLabel;
} // namespace ui

// A titled table of tasks: the column header, one painted row per task (each under a divider
// that starts at the task column) and, when the table is scoped to a fetched source, a footer
// about de-duplication. Rows are painted only when they come into view inside the page that
// scrolls the table, so ten thousand tasks cost no more to show than a screenful. With no
// tasks the title stands over an empty card instead.
//
// The table reads no task store and changes nothing: a row's check box and buttons call the
// callbacks with that row's task, and the owner hands over new inputs afterwards.
//
// The keyboard stays with its task and control while the rows change (a task saved from its
// Edit comes back to its Edit, wherever the task now stands). After the check box, Snooze or
// Delete of a row, which move or remove the task, it stays in place instead: on the first
// control of the row that now stands there, never on the same button of another task.
class TaskListTable : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const TodoTask&)> onToggle;
        std::function<void(const TodoTask&)> onEdit;
        std::function<void(const TodoTask&)> onSnooze;
        std::function<void(const TodoTask&)> onDelete;
    };

    static constexpr int kRowPitch = 49; // a divider and a 48-point row
    static constexpr int kFooterHeight = 38;
    static constexpr int kHoverAnimationMs = 140;

    // `clock` gives the date against which "Today" and "Tomorrow" are judged when drawn.
    TaskListTable(const AgentRunStore& runs, ui::LanguageSource& language, const Clock& clock,
                  Callbacks callbacks, QWidget* parent = nullptr);
    ~TaskListTable() override;

    void setTitle(ui::TextProvider title);
    void setTasks(TodoTaskSelection tasks);
    // The date against which deadlines are judged.
    void setNow(const QDateTime& now);
    void setSourceScoped(bool scoped);
    void setPendingTaskIDs(QSet<QUuid> ids);

    const TodoTaskSelection& tasks() const { return tasks_; }
    bool isShowingTable() const;
    bool isFooterShown() const;
    ui::PaintedRowList* rowList() const { return rows_; }
    // Puts the keyboard on the row of task `taskID` itself, where Space and Return do nothing,
    // and keeps it there as the rows change; when the task leaves the table, on the row that
    // comes to stand in its place.
    void keepKeyboardOn(const QUuid& taskID);
    QString titleText() const;
    // The row of task `index` as it is drawn now.
    TaskTableRow row(int index) const;
    // The part of row `index` under `point` (row coordinates).
    TaskTableRow::Part partAt(int index, const QPoint& point) const;
    // Hover amount of a task's row, 0 to 1.
    qreal rowHover(const QUuid& taskID) const;

private:
    class HoverFades;
    // Where the keyboard is in the rows: a task and one of its controls.
    struct KeyboardSpot {
        QUuid task;
        // None: the row itself.
        TaskTableRow::Part part = TaskTableRow::Part::check;
    };

    // Before the rows change: takes the keyboard's place, unless it is still where the table
    // put it (then the task and control it was meant for stay, even when that control was
    // missing).
    void noteKeyboardSpot();
    // After the rows changed: puts the keyboard back on its task and control.
    void placeKeyboardSpot();

    void reload();
    void rowClicked(int index, const QPoint& point);
    // A click or a key on part `part` of row `index`.
    void act(int index, TaskTableRow::Part part);
    void rowHovered(int index, const QPoint& point);
    void updatePendingRows();

    const AgentRunStore& runs_;
    ui::LanguageSource& language_;
    const Clock& clock_;
    Callbacks callbacks_;
    TodoTaskSelection tasks_;
    QDateTime now_;
    QSet<QUuid> pending_;
    bool sourceScoped_ = false;
    QUuid hoveredTask_;
    TaskTableRow::Part hoveredPart_ = TaskTableRow::Part::none;
    std::optional<KeyboardSpot> spot_;
    int notedRow_ = -1;
    int placedRow_ = -1;
    int placedPart_ = -1;

    ui::TextLabel* title_ = nullptr;
    EmptyTaskCard* empty_ = nullptr;
    QWidget* table_ = nullptr;
    ui::PaintedRowList* rows_ = nullptr;
    QWidget* footer_ = nullptr;
    QTimer* spinner_ = nullptr;
    std::unique_ptr<HoverFades> fades_;
};

} // namespace vellomark
