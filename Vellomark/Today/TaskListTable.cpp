/*
 * Shows a selection of tasks as painted rows in a card, or an empty card when there are none, and
 * turns clicks and keys on a row's parts into the owner's callbacks. Rows have no objects of their
 * own: row() builds a short-lived TaskTableRow from the tasks, the pending IDs and the hover state
 * whenever one is drawn, hit-tested or described. New tasks, pending IDs and source scope go
 * through reload(), which settles visibility, row count and the spinner timer. The list gives the
 * keyboard's place as row and part numbers, so changes of tasks or pending IDs run between
 * noteKeyboardSpot() and placeKeyboardSpot().
 */
#include "Today/TaskListTable.h"

#include "AgentMonitoring/Core/AgentRunStore.h"
#include "Core/Clock.h"
#include "Today/EmptyTaskCard.h"
#include "Today/TaskTableHeader.h"
#include "UI/Accessibility.h"
#include "UI/ActivityIndicator.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"
#include "UI/PaintedRowList.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"
#include "UI/TextLabel.h"
#include "UI/Transition.h"
#include "UI/VellomarkTheme.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace vellomark {

namespace {

constexpr qreal kCornerRadius = 8;
constexpr qreal kDividerInset = 56;
// At 16 ms a frame, a hover fade of 140 ms is drawn in about nine steps.
constexpr int kFrameIntervalMs = 16;
// About 12 repaints a second, and only of rows whose task is pending.
constexpr int kSpinnerIntervalMs = 83;

QColor dividerColor()
{
    return ui::blackAt(0.1);
}

// The table's card: white at 0.78 in a rounded shape with a faint outline, not clipping its
// content.
class TableFrame final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::paintRoundedCard(painter, QRectF(rect()), kCornerRadius, ui::whiteAt(0.78), ui::blackAt(0.1));
    }
};

// The de-duplication footer under the last row, after a full-width divider.
class DedupeFooter final : public QWidget {
public:
    explicit DedupeFooter(ui::LanguageSource& language, QWidget* parent)
        : QWidget(parent), language_(language)
    {
        // The divider takes y 0 and the text row starts at y 1, so the height is 1 + 38 = 39.
        setFixedHeight(TaskListTable::kFooterHeight + 1);
        connect(&language_, &ui::LanguageSource::languageChanged, this, qOverload<>(&QWidget::update));
    }

    static QString text(const AppCopy& copy)
    {
        return copy.pick("Deduped by source ID. Repeated fetches will not add duplicates.",
                         "已按来源 ID 去重，重复获取不会重复加入。");
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRectF(0, 0, width(), 1), dividerColor());
        const QRectF row(14, 1, width() - 28, TaskListTable::kFooterHeight);
        ui::paintSymbol(painter, QRectF(row.left(), row.top(), 12, row.height()), QStringLiteral("clock"), 12,
                        VellomarkTheme::secondaryText(), ui::FontWeight::semibold);
        const QFont font = ui::systemFont(12, ui::FontWeight::medium);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(VellomarkTheme::secondaryText());
        // drawText() takes a baseline, hence half the font height up from the centre and then down
        // by the ascent. In a footer 400 wide the row is 372 and the text may use 352 before it is
        // elided; the maximum with 0 covers a widget too narrow for any text.
        painter.drawText(
            QPointF(row.left() + 20, row.center().y() - metrics.height() / 2 + metrics.ascent()),
            metrics.elidedText(text(language_.copy()), Qt::ElideRight, std::max<qreal>(0, row.width() - 20)));
    }

private:
    ui::LanguageSource& language_;
};

} // namespace

// Hover looks of painted rows and their buttons, each eased toward its target over the
// hover duration; settled fades at 0 are dropped, so only the few hovered recently exist.
class TaskListTable::HoverFades {
public:
    explicit HoverFades(std::function<void()> onFrame) : onFrame_(std::move(onFrame))
    {
        timer_.setInterval(kFrameIntervalMs);
        // No context object is needed: the timer is a member, so the connection ends together with
        // the object the lambda captures.
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        clock_.start();
    }

    qreal value(const QString& key) const
    {
        const auto it = fades_.find(key);
        return it == fades_.end() ? 0 : it->shown;
    }
    // Where the fade is heading, whatever is drawn at the moment; like value(), 0 for a key
    // without an entry.
    qreal target(const QString& key) const
    {
        const auto it = fades_.find(key);
        return it == fades_.end() ? 0 : it->to;
    }

    // Starts a fade from the amount now shown, so a reversal doesn't jump: a row left when it
    // shows 0.6 fades from 0.6 to 0. Asking again for the same target returns early, otherwise
    // repeated calls would keep restarting the fade.
    void setTarget(const QString& key, qreal to)
    {
        Fade& fade = fades_[key];
        if (fade.to == to) {
            return;
        }
        fade.from = fade.shown;
        fade.to = to;
        fade.startMs = clock_.elapsed();
        if (!timer_.isActive()) {
            timer_.start();
        }
    }

private:
    struct Fade {
        qreal from = 0;
        qreal to = 0;
        qreal shown = 0;
        qint64 startMs = 0;
    };

    // Moves every fade by elapsed time rather than by a fixed step, so a late timer doesn't
    // lengthen it: 70 ms after the start, t is 70 / 140 = 0.5 before easing.
    void tick()
    {
        const qint64 nowMs = clock_.elapsed();
        const QEasingCurve curve = ui::easeOutCurve();
        bool running = false;
        for (auto it = fades_.begin(); it != fades_.end();) {
            const qreal t = std::clamp(static_cast<qreal>(nowMs - it->startMs) / kHoverAnimationMs, 0.0, 1.0);
            it->shown = ui::mixReals(it->from, it->to, curve.valueForProgress(t));
            if (t >= 1 && it->to == 0) {
                // erase() returns the next entry, so the loop must not advance again here.
                it = fades_.erase(it);
                continue;
            }
            // A fade settled at 1 keeps its entry, since the row is still hovered, but doesn't
            // keep the timer running.
            running = running || t < 1;
            ++it;
        }
        if (!running) {
            timer_.stop();
        }
        // Called after the timer may have stopped too, so that the final amounts get painted.
        onFrame_();
    }

    QHash<QString, Fade> fades_;
    QTimer timer_;
    QElapsedTimer clock_;
    std::function<void()> onFrame_;
};

namespace {

QString rowKey(const QUuid& id)
{
    return id.toString();
}

QString partKey(const QUuid& id, TaskTableRow::Part part)
{
    // Row and part fades share one hash; the slash and part number keep a button's key apart from
    // its row's key.
    return id.toString() + QLatin1Char('/') + QString::number(static_cast<int>(part));
}

// The parts with a hover fade of their own. The check box isn't among them, though rowHovered()
// still gives it the pointing hand.
bool isButton(TaskTableRow::Part part)
{
    return part == TaskTableRow::Part::edit || part == TaskTableRow::Part::snooze ||
           part == TaskTableRow::Part::remove;
}

} // namespace

TaskListTable::TaskListTable(const AgentRunStore& runs, ui::LanguageSource& language, const Clock& clock,
                             Callbacks callbacks, QWidget* parent)
    : QWidget(parent), runs_(runs), language_(language), clock_(clock), callbacks_(std::move(callbacks)),
      now_(clock.now())
{
    // The height is fixed to the size hint, which is why reload() ends with updateGeometry() when
    // the content may have grown or shrunk.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    TaskTableRow::prepareSymbols(language_.copy());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    title_ =
        new ui::TextLabel(ui::systemFont(15, ui::FontWeight::bold), VellomarkTheme::primaryText(), 1, this);
    auto* titleBox = new QWidget(this);
    auto* titleLayout = new QVBoxLayout(titleBox);
    titleLayout->setContentsMargins(0, 4, 0, 0);
    titleLayout->addWidget(title_);
    column->addWidget(titleBox);

    empty_ = new EmptyTaskCard(
        [](const AppCopy& copy) { return copy.pick("No pending tasks here.", "这里暂无待办任务。"); },
        language_, this);
    column->addWidget(empty_);

    table_ = new TableFrame(this);
    auto* tableColumn = new QVBoxLayout(table_);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(0);
    tableColumn->addWidget(new TaskTableHeader(language_, table_));
    rows_ = new ui::PaintedRowList(table_);
    rows_->setFitsContent(true);
    rows_->setRowGeometry(kRowPitch, 0);
    // Each 49-point slot is a 1-point divider and then the row: with the slot's top at 147, the
    // divider is at 147 and the row starts at 148. The accessible parts and partAt() use the same
    // offset of 1, and all three must agree or clicks and screen reader frames drift from what is
    // drawn.
    rows_->setRowPainter([this](QPainter& painter, const QRect& rect, int index) {
        painter.fillRect(QRectF(rect.left() + kDividerInset, rect.top(), rect.width() - kDividerInset, 1),
                         dividerColor());
        const QRectF rowRect(rect.left(), rect.top() + 1, rect.width(), TaskTableRow::kHeight);
        row(index).paint(painter, rowRect, runs_, language_.copy(), clock_.now(),
                         ui::ActivityIndicator::currentPhase());
    });
    rows_->setRowText(
        [this](int index) { return index >= 0 && index < tasks_.size() ? tasks_[index].title : QString(); });
    rows_->setRowDescription([this](int index) {
        return index < tasks_.size() ? row(index).accessibleDescription(language_.copy(), clock_.now())
                                     : QString();
    });
    rows_->setRowParts([this](int index, const QSize& size) {
        const QRectF rowRect(0, 1, size.width(), TaskTableRow::kHeight);
        return index < tasks_.size() ? row(index).accessibleParts(rowRect, runs_, language_.copy())
                                     : QList<ui::PaintedRowPart>();
    });
    ui::setAccessibleText(
        rows_, [](const AppCopy& copy) { return copy.pick("Tasks", "任务"); }, {}, language_);
    // The number passed here is a part's id, a TaskTableRow::Part value, whereas currentPart() is
    // used as an index into rowParts().
    connect(rows_, &ui::PaintedRowList::partActivated, this,
            [this](int index, int part) { act(index, static_cast<TaskTableRow::Part>(part)); });
    rows_->setRowToolTip([this](int index, const QPoint& point) {
        const TaskTableRow::Part part = partAt(index, point);
        // partAt() gives none for an index outside the tasks, so row() is not reached with a bad
        // index.
        return part == TaskTableRow::Part::none ? QString()
                                                : row(index).toolTip(part, runs_, language_.copy());
    });
    connect(rows_, &ui::PaintedRowList::rowClicked, this, &TaskListTable::rowClicked);
    connect(rows_, &ui::PaintedRowList::rowHovered, this, &TaskListTable::rowHovered);
    tableColumn->addWidget(rows_);
    footer_ = new DedupeFooter(language_, table_);
    tableColumn->addWidget(footer_);
    column->addWidget(table_);

    // row() reads the fades without a null check, so they must exist before any row is built;
    // reload() comes last for that reason.
    fades_ = std::make_unique<HoverFades>([this] { rows_->updateAllRows(); });
    spinner_ = new QTimer(this);
    spinner_->setInterval(kSpinnerIntervalMs);
    connect(spinner_, &QTimer::timeout, this, &TaskListTable::updatePendingRows);

    connect(&language_, &ui::LanguageSource::languageChanged, rows_, &ui::PaintedRowList::updateAllRows);
    connect(&runs_, &AgentRunStore::runsChanged, rows_, &ui::PaintedRowList::updateAllRows);
    reload();
}

// Defined here because the unique_ptr needs the complete HoverFades type to delete it, and the
// header only declares that class.
TaskListTable::~TaskListTable() = default;

void TaskListTable::setTitle(ui::TextProvider title)
{
    title_->setText(std::move(title), language_);
}

QString TaskListTable::titleText() const
{
    return title_->text();
}

void TaskListTable::setTasks(TodoTaskSelection tasks)
{
    // Must run while the old tasks are still in place, as it turns the current row number into a
    // task ID.
    noteKeyboardSpot();
    // A row that now shows another task is another element to a screen reader, which keeps what
    // it heard of each element: the rows' elements are made anew, never heard under an old name.
    bool sameRows = tasks.size() == tasks_.size();
    for (qsizetype i = 0; sameRows && i < tasks.size(); ++i) {
        sameRows = tasks.at(i).id == tasks_.at(i).id;
    }
    tasks_ = std::move(tasks);
    if (!sameRows) {
        ui::resetAccessibleItems(rows_);
    }
    reload();
    placeKeyboardSpot();
}

void TaskListTable::setNow(const QDateTime& now)
{
    now_ = now;
    rows_->updateAllRows();
}

void TaskListTable::setSourceScoped(bool scoped)
{
    sourceScoped_ = scoped;
    reload();
}

// Pending state can change which parts a row offers, so the keyboard's place is noted and restored
// here as well, though the rows stay the same.
void TaskListTable::setPendingTaskIDs(QSet<QUuid> ids)
{
    noteKeyboardSpot();
    pending_ = std::move(ids);
    reload();
    placeKeyboardSpot();
}

// Turns the list's row and part numbers into a task ID and a part, which survive reordering. If
// the keyboard is on no valid row, the earlier spot is kept.
void TaskListTable::noteKeyboardSpot()
{
    const int row = rows_->currentRow();
    const int part = rows_->currentPart();
    if (row < 0 || row >= tasks_.size()) {
        return;
    }
    // The keyboard hasn't moved since the table placed it, so the intended spot stands. If Edit
    // was missing and the first part stood in for it, the spot still says Edit and the keyboard
    // can return there later.
    if (spot_ && row == placedRow_ && part == placedPart_) {
        return;
    }
    const QList<ui::PaintedRowPart> parts = rows_->rowParts(row);
    // A negative part number means the row itself; the check box is the fallback when the number
    // is beyond the row's parts.
    TaskTableRow::Part spotPart = part < 0 ? TaskTableRow::Part::none : TaskTableRow::Part::check;
    if (part >= 0 && part < parts.size()) {
        spotPart = static_cast<TaskTableRow::Part>(parts[part].id);
    }
    spot_ = KeyboardSpot{tasks_[row].id, spotPart};
    notedRow_ = row;
}

// Looks the noted task up by ID and moves the list to its new row and part. With no tasks the spot
// is kept but the placed numbers are cleared, so a task that comes back can be found again.
void TaskListTable::placeKeyboardSpot()
{
    if (!spot_ || tasks_.isEmpty()) {
        placedRow_ = placedPart_ = -1;
        return;
    }
    int row = -1;
    for (int i = 0; i < tasks_.size(); ++i) {
        if (tasks_[i].id == spot_->task) {
            row = i;
            break;
        }
    }
    if (row < 0) {
        // The task left the table: the row now in its place. After a row action the keyboard
        // stays on the row itself, where a late Return acts on nothing.
        row = std::clamp(notedRow_, 0, static_cast<int>(tasks_.size()) - 1);
        // The spot now belongs to the replacement task, and a button is not carried over to it. If
        // the last of five rows goes, the noted row 4 is clamped to 3; if row 2 goes, row 2 is the
        // task that followed it.
        spot_ =
            KeyboardSpot{tasks_[row].id, spot_->part == TaskTableRow::Part::none ? TaskTableRow::Part::none
                                                                                 : TaskTableRow::Part::check};
    }
    const QList<ui::PaintedRowPart> parts = rows_->rowParts(row);
    // Starts at -1 for the row itself, otherwise at the first part, which stays the choice when
    // the wanted part isn't in the row.
    int part = spot_->part == TaskTableRow::Part::none ? -1 : 0;
    for (int i = 0; i < parts.size(); ++i) {
        if (parts[i].id == static_cast<int>(spot_->part)) {
            part = i;
            break;
        }
    }
    notedRow_ = row;
    // Moving only when needed: a screen reader hears each move of the focus.
    if (row != rows_->currentRow() || part != rows_->currentPart()) {
        rows_->setCurrent(row, part);
    }
    // Read back from the list rather than copied from the request, because noteKeyboardSpot()
    // compares these with what the list reports.
    placedRow_ = rows_->currentRow();
    placedPart_ = rows_->currentPart();
}

bool TaskListTable::isShowingTable() const
{
    // isHidden() tells whether the table itself was hidden, so the answer holds even before the
    // page around it is shown.
    return !table_->isHidden();
}

bool TaskListTable::isFooterShown() const
{
    return isShowingTable() && !footer_->isHidden();
}

// Brings the widgets in line with the tasks, scope and pending IDs. An unchanged row count still
// needs a repaint, since the tasks behind the rows may differ.
void TaskListTable::reload()
{
    const bool hasTasks = !tasks_.isEmpty();
    empty_->setVisible(!hasTasks);
    table_->setVisible(hasTasks);
    footer_->setVisible(hasTasks && sourceScoped_);
    if (rows_->rowCount() != tasks_.size()) {
        rows_->setRowCount(static_cast<int>(tasks_.size()));
    } else {
        rows_->updateAllRows();
    }
    // Pending IDs may name tasks that aren't in this table, so the timer runs only when a listed
    // task is among them.
    bool anyPending = false;
    for (const TodoTask& task : tasks_) {
        if (pending_.contains(task.id)) {
            anyPending = true;
            break;
        }
    }
    if (anyPending) {
        spinner_->start();
    } else {
        spinner_->stop();
    }
    updateGeometry();
}

void TaskListTable::updatePendingRows()
{
    for (int i = 0; i < tasks_.size(); ++i) {
        if (pending_.contains(tasks_[i].id)) {
            rows_->updateRow(i);
        }
    }
}

// The index must be valid. The result points to the task instead of copying it, so use it before
// the tasks are replaced.
TaskTableRow TaskListTable::row(int index) const
{
    TaskTableRow row;
    const TodoTask& task = tasks_[index];
    row.task = &task;
    row.now = now_;
    row.isLoading = pending_.contains(task.id);
    row.rowHover = fades_->value(rowKey(task.id));
    // The second test lets a row the pointer has left go on fading: moving from Edit on one row to
    // Edit on another, the first still has an amount above 0 and is drawn with it.
    if (task.id == hoveredTask_ || fades_->value(partKey(task.id, hoveredPart_)) > 0) {
        row.hoveredPart = hoveredPart_;
        row.partHover = fades_->value(partKey(task.id, hoveredPart_));
    }
    return row;
}

// Gives the target, not the eased amount: 1 as soon as the pointer enters, while the row is still
// drawn near 0.
qreal TaskListTable::rowHover(const QUuid& taskID) const
{
    return fades_->target(rowKey(taskID));
}

TaskTableRow::Part TaskListTable::partAt(int index, const QPoint& point) const
{
    if (index < 0 || index >= tasks_.size()) {
        return TaskTableRow::Part::none;
    }
    const QRectF rowRect(0, 1, rows_->viewport()->width(), TaskTableRow::kHeight);
    return row(index).partAt(QPointF(point), rowRect, runs_, language_.copy());
}

// Compares the new place with the stored one, fades the old out and the new in, and only then
// stores the new one. A null ID stands for no task, so leaving the rows only fades out.
void TaskListTable::rowHovered(int index, const QPoint& point)
{
    const QUuid task = index >= 0 && index < tasks_.size() ? tasks_[index].id : QUuid();
    const TaskTableRow::Part part = index >= 0 ? partAt(index, point) : TaskTableRow::Part::none;
    if (task != hoveredTask_) {
        if (!hoveredTask_.isNull()) {
            fades_->setTarget(rowKey(hoveredTask_), 0);
        }
        if (!task.isNull()) {
            fades_->setTarget(rowKey(task), 1);
        }
    }
    const bool buttonNow = isButton(part);
    if (task != hoveredTask_ || part != hoveredPart_) {
        // Changing parts within a row touches just the button fades; the row's own fade depends on
        // the task alone.
        if (!hoveredTask_.isNull() && isButton(hoveredPart_)) {
            fades_->setTarget(partKey(hoveredTask_, hoveredPart_), 0);
        }
        if (!task.isNull() && buttonNow) {
            fades_->setTarget(partKey(task, part), 1);
        }
    }
    hoveredTask_ = task;
    hoveredPart_ = part;
    rows_->viewport()->setCursor(part == TaskTableRow::Part::none || part == TaskTableRow::Part::sourcePill ||
                                         part == TaskTableRow::Part::agentPill
                                     ? Qt::ArrowCursor
                                     : Qt::PointingHandCursor);
}

void TaskListTable::rowClicked(int index, const QPoint& point)
{
    if (index >= 0 && index < tasks_.size()) {
        act(index, partAt(index, point));
    }
}

// Mouse clicks and activated parts both end here. A pending task ignores every action, and a part
// without a callback, such as a pill, does nothing.
void TaskListTable::act(int index, TaskTableRow::Part part)
{
    if (index < 0 || index >= tasks_.size()) {
        return;
    }
    // A copy: the callback may hand the table a new list at once.
    const TodoTask task = tasks_[index];
    if (pending_.contains(task.id)) {
        return;
    }
    std::function<void(const TodoTask&)> callback;
    switch (part) {
    case TaskTableRow::Part::check:
        callback = callbacks_.onToggle;
        break;
    case TaskTableRow::Part::edit:
        callback = callbacks_.onEdit;
        break;
    case TaskTableRow::Part::snooze:
        callback = callbacks_.onSnooze;
        break;
    case TaskTableRow::Part::remove:
        callback = callbacks_.onDelete;
        break;
    default:
        break;
    }
    if (!callback) {
        return;
    }
    // Completing, reopening, snoozing and deleting move the task or take it away: the keyboard
    // follows the task, on its row itself rather than on a control, so that a Return meant for
    // something else acts on no task. A deleted task's row is replaced by the one now in its place.
    // A screen reader hears only the row the keyboard ends on, once the rows are refilled.
    const ui::FocusAnnouncementHold hold;
    // Done before the callback, which may replace the tasks at once: setTasks() then finds the
    // keyboard where it was placed and keeps this spot. Edit is left out, so the keyboard stays on
    // its button.
    if (part == TaskTableRow::Part::check || part == TaskTableRow::Part::snooze ||
        part == TaskTableRow::Part::remove) {
        keepKeyboardOn(task.id);
    }
    callback(task);
}

// For a task not in the table, the noted row stays as it was, and placeKeyboardSpot() picks the
// row nearest to it; with none noted, -1 is clamped to row 0.
void TaskListTable::keepKeyboardOn(const QUuid& taskID)
{
    for (int i = 0; i < tasks_.size(); ++i) {
        if (tasks_[i].id == taskID) {
            notedRow_ = i;
            break;
        }
    }
    spot_ = KeyboardSpot{taskID, TaskTableRow::Part::none};
    placedRow_ = placedPart_ = -1;
    placeKeyboardSpot();
}

} // namespace vellomark
