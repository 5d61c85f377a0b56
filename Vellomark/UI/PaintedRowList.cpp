/*
 * Draws a list of equal rows through the owner's callbacks, without a widget for each row. A small
 * model supplies the row count and texts, a delegate passes each visible row to the row painter,
 * and the list itself turns mouse, keyboard and screen reader input into signals that carry a row
 * and a point or part. A row may hold parts, small controls described by a callback that is asked
 * again at each use. Keyboard position is the pair currentRow_ and currentPart_, changed together
 * in moveCurrent(), where part -1 means the row as a whole. Setting the parts callback is what
 * makes the list a Tab stop.
 */
#include "UI/PaintedRowList.h"

#include "UI/Accessibility.h"
#include "UI/PlainText.h"
#include "UI/ScrollBars.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

namespace vellomark::ui {

// The view's model: a row count and the callbacks that give a row's text and description on
// request. It keeps no row data of its own, so a long list costs no more here than a short one.
class PaintedRowList::CountModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Without a text callback the description is not given either.
        if (!index.isValid() || index.row() >= count || !text ||
            (role != Qt::DisplayRole && role != Qt::AccessibleTextRole &&
             role != Qt::AccessibleDescriptionRole)) {
            return {};
        }
        if (role == Qt::AccessibleDescriptionRole) {
            return description ? description(index.row()) : QString();
        }
        return text(index.row());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
    void reset(int newCount)
    {
        // The reset makes the view forget its layout and ask for the new count.
        beginResetModel();
        count = std::max(0, newCount);
        endResetModel();
    }

    int count = 0;
    RowText text;
    RowDescription description;
};

// Draws one row by handing it to the owner's painter, then lays the focus ring over it. It reads
// the height and spacing from the list, which gives each item the same size.
class PaintedRowList::RowDelegate final : public QAbstractItemDelegate {
public:
    explicit RowDelegate(PaintedRowList* list) : QAbstractItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!list_->painter_) {
            return;
        }
        // Counts the rows drawn since the last setRowCount().
        ++list_->paintedRows_;
        // The spacing is the upper part of the item. With a height of 40 and a spacing of 4 the
        // item is 44 high and the row starts 4 below its top.
        const QRect row(0, option.rect.top() + list_->spacing_, list_->viewport()->width(),
                        list_->rowHeight_);
        painter->save();
        list_->painter_(*painter, row, index.row());
        painter->restore();
        if (index.row() == list_->currentRow_ && showsFocusRing(list_)) {
            const QList<PaintedRowPart> parts = list_->rowParts(index.row());
            // The callback may return fewer parts than when the current part was chosen, so the
            // index is checked at each paint.
            if (list_->currentPart_ >= 0 && list_->currentPart_ < parts.size()) {
                const PaintedRowPart& part = parts[list_->currentPart_];
                paintFocusRing(*painter, QRectF(part.rect.translated(row.topLeft())), part.ring);
            } else if (list_->currentPart_ < 0 && !parts.isEmpty()) {
                // The row itself: the ring goes round all of it.
                paintFocusRing(*painter, QRectF(row).adjusted(3, 3, -3, -3), RingShape::roundedRect(6));
            }
        }
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {list_->viewport()->width(), list_->rowHeight_ + list_->spacing_};
    }

private:
    PaintedRowList* list_;
};

PaintedRowList::PaintedRowList(QWidget* parent) : QListView(parent)
{
    model_ = new CountModel(this);
    setModel(model_);
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(true);
    // Rows are as wide as the viewport, so a resize has to lay them out again.
    setResizeMode(QListView::Adjust);
    setLayoutMode(QListView::SinglePass);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    // The gap between rows is part of the item's height (see the delegate's sizeHint()); the
    // view's own spacing would come on top of it.
    setSpacing(0);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // Nothing is filled behind the rows, so whatever lies under the list shows through.
    setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    applyOverlayScrollBarStyle(this);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

PaintedRowList::~PaintedRowList() = default;

void PaintedRowList::setRowPainter(RowPainter painter)
{
    painter_ = std::move(painter);
    viewport()->update();
}

void PaintedRowList::setRowText(RowText text)
{
    // No repaint is needed: the delegate draws through the row painter and does not read the
    // model's text.
    model_->text = std::move(text);
}

void PaintedRowList::setRowToolTip(RowToolTip toolTip)
{
    toolTip_ = std::move(toolTip);
}

void PaintedRowList::setRowParts(RowParts parts)
{
    parts_ = std::move(parts);
    updateFocusPolicy();
    registerAccessibleRows();
    viewport()->update();
}

void PaintedRowList::setRowDescription(RowDescription description)
{
    // Kept twice: the accessible items read description_, and the model's data() reads its own
    // copy.
    description_ = description;
    model_->description = std::move(description);
}

QList<PaintedRowPart> PaintedRowList::rowParts(int index) const
{
    // An index outside the list gives no parts, so callers can pass a row without checking it
    // first.
    if (!parts_ || index < 0 || index >= model_->count) {
        return {};
    }
    return parts_(index, QSize(viewport()->width(), rowHeight_));
}

void PaintedRowList::registerAccessibleRows()
{
    // The lambdas read the list's state when they are called, so a change of rows or of the
    // current position needs no new registration.
    AccessibleTraits traits;
    traits.role = QAccessible::List;
    traits.itemCount = [this] { return model_->count; };
    traits.partCount = [this](int row) { return static_cast<int>(rowParts(row).size()); };
    traits.item = [this](int row, int part) {
        AccessibleItem item;
        const QRect rect = rowRect(row);
        // Row rectangles are in the viewport's coordinates, and this shifts them to the list's. A
        // part at (200, 8) in a row at y 120, with the viewport at (1, 1), is reported at (201,
        // 129).
        const QPoint offset = viewport()->geometry().topLeft();
        if (part < 0) {
            item.role = QAccessible::ListItem;
            item.name = model_->text ? model_->text(row) : QString();
            item.description = description_ ? description_(row) : QString();
            item.rect = rect.translated(offset);
            item.selectable = true;
            item.selected = row == currentRow_;
            item.focused = row == currentRow_ && currentPart_ < 0;
            return item;
        }
        const QList<PaintedRowPart> parts = rowParts(row);
        // A part that is no longer there gives a default item.
        if (part >= parts.size()) {
            return item;
        }
        const PaintedRowPart& p = parts[part];
        item.role = p.role;
        item.name = p.name;
        item.rect = p.rect.translated(rect.topLeft() + offset);
        item.checkable = p.checkable;
        item.checked = p.checked;
        item.enabled = p.enabled;
        item.focused = row == currentRow_ && part == currentPart_;
        item.pressable = true;
        return item;
    };
    traits.activate = [this](int row, int part) { activateCurrent(row, part); };
    setAccessibleTraits(this, std::move(traits));
}

void PaintedRowList::updateFocusPolicy()
{
    // Without parts or rows there is nothing for the keyboard to act on, so Tab passes the list
    // by.
    setFocusPolicy(parts_ && model_->count > 0 ? Qt::TabFocus : Qt::NoFocus);
}

void PaintedRowList::setCurrent(int row, int part)
{
    moveCurrent(row, part);
}

// Walks from `from` in steps of `step` to the first enabled part of the current row, and gives -1
// when there is none or `from` lies outside. With part 1 of 0 to 2 disabled, starting at 1 with
// step 1 gives 2. It reads currentRow_, which therefore has to be set first.
int PaintedRowList::enabledPart(int from, int step) const
{
    const QList<PaintedRowPart> parts = rowParts(currentRow_);
    for (int i = from; i >= 0 && i < parts.size(); i += step) {
        if (parts[i].enabled) {
            return i;
        }
    }
    return -1;
}

void PaintedRowList::moveCurrent(int row, int part)
{
    const int count = model_->count;
    const int oldRow = currentRow_;
    currentRow_ = count > 0 ? std::clamp(row, 0, count - 1) : 0;
    const int parts = static_cast<int>(rowParts(currentRow_).size());
    // The part number is carried to the new row as far as it goes: from part 2, a row with two
    // parts gets part 1, and a row with none gets -1.
    currentPart_ = parts > 0 && part >= 0 ? std::clamp(part, 0, parts - 1) : -1;
    if (currentPart_ >= 0 && !rowParts(currentRow_)[currentPart_].enabled) {
        // A disabled part gives way to the next enabled one, then to the nearest before it. If all
        // are disabled the position stays on it, and activateCurrent() does nothing there.
        const int after = enabledPart(currentPart_, 1);
        const int before = enabledPart(currentPart_, -1);
        currentPart_ = after >= 0 ? after : (before >= 0 ? before : currentPart_);
    }
    updateRow(oldRow);
    updateRow(currentRow_);
    // A list without the focus changes its position quietly, so a call to setCurrent() does not
    // scroll the page.
    if (hasFocus()) {
        revealCurrent();
        notifyAccessibleFocus(this, currentRow_, currentPart_);
    }
}

void PaintedRowList::revealCurrent()
{
    if (currentRow_ < 0 || currentRow_ >= model_->count) {
        return;
    }
    // Scrolled first, since rowRect() below depends on the list's own scroll position.
    scrollToRow(currentRow_);
    // A list that fits its content scrolls with the page around it.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (area != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(this)) {
            const QRect row = rowRect(currentRow_);
            const QPoint centre = viewport()->mapTo(area->widget(), row.center());
            // Half the row plus 8 on each side of its centre: a row 40 high asks for 28 each way,
            // 8 more than the row itself. Only the nearest scroll area around the list is moved.
            area->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 8);
            break;
        }
    }
}

void PaintedRowList::activateCurrent(int row, int part)
{
    // Serves the keys and the screen reader alike, so any row may be passed, not just the current
    // one. The signal carries the part's id, not its index; part -1 sends nothing.
    const QList<PaintedRowPart> parts = rowParts(row);
    if (part >= 0 && part < parts.size() && parts[part].enabled && isEnabled()) {
        emit partActivated(row, parts[part].id);
    }
}

void PaintedRowList::keyPressEvent(QKeyEvent* event)
{
    // Ignored keys go on to the parent, which keeps shortcuts with modifiers working there. The
    // keypad flag does not count as one.
    if (!parts_ || model_->count == 0 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        event->ignore();
        return;
    }
    // A view 300 high with rows of 40 and a spacing of 4 moves by 6 rows (300 / 44), and by at
    // least one in a very low view.
    const int page = std::max(1, viewport()->height() / std::max(1, rowHeight_ + spacing_));
    switch (event->key()) {
    case Qt::Key_Up:
        moveCurrent(currentRow_ - 1, currentPart_);
        break;
    case Qt::Key_Down:
        moveCurrent(currentRow_ + 1, currentPart_);
        break;
    case Qt::Key_PageUp:
        moveCurrent(currentRow_ - page, currentPart_);
        break;
    case Qt::Key_PageDown:
        moveCurrent(currentRow_ + page, currentPart_);
        break;
    case Qt::Key_Home:
        moveCurrent(0, currentPart_);
        break;
    case Qt::Key_End:
        moveCurrent(model_->count - 1, currentPart_);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        // At either end the search starts outside the row and gives -1, so the position stays.
        // From the row itself (-1), Right starts at part 0.
        const int part = enabledPart(currentPart_ + step, step);
        if (part >= 0) {
            moveCurrent(currentRow_, part);
        }
        break;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A key held down presses the part once; its repeats are consumed without effect.
        if (!event->isAutoRepeat()) {
            activateCurrent(currentRow_, currentPart_);
        }
        break;
    default:
        event->ignore();
        return;
    }
    markKeyboardFocusChange(this);
    event->accept();
}

void PaintedRowList::focusInEvent(QFocusEvent* event)
{
    // Tab comes in on the first part, Backtab on the last.
    const int parts = static_cast<int>(rowParts(currentRow_).size());
    // With no enabled part the search gives -1, which is raised to 0 here so that the position
    // goes to a part; moveCurrent() turns it back into -1 for a row without parts.
    if (event->reason() == Qt::TabFocusReason) {
        moveCurrent(currentRow_, std::max(0, enabledPart(0, 1)));
    } else if (event->reason() == Qt::BacktabFocusReason) {
        moveCurrent(currentRow_, std::max(0, enabledPart(parts - 1, -1)));
    } else {
        moveCurrent(currentRow_, currentPart_);
    }
    // After the page has scrolled the list itself into view.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus()) {
            revealCurrent();
        }
    });
    // QListView's own focus handling is passed over: the position lives in currentRow_ and
    // currentPart_, not in the view's current index.
    QWidget::focusInEvent(event);
    viewport()->update();
}

void PaintedRowList::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    viewport()->update();
}

bool PaintedRowList::focusNextPrevChild(bool next)
{
    if (parts_ && hasFocus()) {
        // Tab walks the enabled parts of the current row only, then leaves the list; the arrow
        // keys change the row. Backtab from the row itself starts at -2 and so leaves at once.
        const int part = enabledPart(currentPart_ + (next ? 1 : -1), next ? 1 : -1);
        if (part >= 0) {
            moveCurrent(currentRow_, part);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void PaintedRowList::setFitsContent(bool fits)
{
    fitsContent_ = fits;
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // A list that fits its content takes its full height from sizeHint() and leaves the scrolling
    // to the page around it.
    setSizePolicy(QSizePolicy::Expanding, fits ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    updateGeometry();
}

QSize PaintedRowList::sizeHint() const
{
    if (!fitsContent_) {
        return QListView::sizeHint();
    }
    // Worked out in 64 bits, as 50,000,000 rows of 44 make 2,200,000,000, more than an int holds.
    const qint64 height = static_cast<qint64>(model_->count) * (rowHeight_ + spacing_);
    // Qt caps widget heights at QWIDGETSIZE_MAX.
    return {QListView::sizeHint().width(), static_cast<int>(std::min<qint64>(height, QWIDGETSIZE_MAX))};
}

void PaintedRowList::setRowGeometry(int height, int spacing)
{
    rowHeight_ = std::max(1, height);
    spacing_ = std::max(0, spacing);
    // The view keeps the positions of its items, so a new height needs a new layout;
    // updateGeometry() has the parent ask for sizeHint() again.
    scheduleDelayedItemsLayout();
    updateGeometry();
}

void PaintedRowList::setRowCount(int count)
{
    // The old row numbers may mean other rows now, so a press begun before the change does not end
    // as a click.
    pressedRow_ = -1;
    paintedRows_ = 0;
    hoveredRow_ = -1;
    resetAccessibleItems(this);
    model_->reset(count);
    // Kept where possible: row 9 becomes row 3 when 4 rows remain, and row 0 when none do.
    currentRow_ = std::clamp(currentRow_, 0, std::max(0, count - 1));
    updateFocusPolicy();
    updateGeometry();
}

int PaintedRowList::rowCount() const
{
    return model_->count;
}

void PaintedRowList::updateRow(int index)
{
    if (index >= 0 && index < model_->count) {
        viewport()->update(rowRect(index));
    }
}

void PaintedRowList::updateAllRows()
{
    viewport()->update();
}

QRect PaintedRowList::rowRect(int index) const
{
    // The item's rectangle includes the spacing above the row, which is taken off here. It is
    // relative to the viewport, so its top is negative for a row scrolled past the upper edge.
    const QRect item = visualRect(model_->index(index));
    if (!item.isValid()) {
        return {};
    }
    return {0, item.top() + spacing_, viewport()->width(), rowHeight_};
}

int PaintedRowList::rowAt(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) {
        return -1;
    }
    // A point in the gap belongs to no row: with a spacing of 4, y 2 of the first item gives -1
    // and y 4 gives row 0.
    return rowRect(index.row()).contains(point) ? index.row() : -1;
}

void PaintedRowList::scrollToRow(int index)
{
    if (index >= 0 && index < model_->count) {
        scrollTo(model_->index(index), QAbstractItemView::EnsureVisible);
    }
}

void PaintedRowList::mousePressEvent(QMouseEvent* event)
{
    // A press with another button, or beside the rows, clears the row, so the release that follows
    // is no click.
    pressedRow_ = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    event->accept();
}

void PaintedRowList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click is one more click.
    mousePressEvent(event);
}

void PaintedRowList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point);
    setHovered(row, row >= 0 ? point - rowRect(row).topLeft() : QPoint());
    event->accept();
}

void PaintedRowList::setHovered(int index, const QPoint& point)
{
    // Moves outside the rows are reported once, with -1. Moves within a row are reported each
    // time, because the point changes even when the row does not.
    if (index < 0 && hoveredRow_ < 0) {
        return;
    }
    hoveredRow_ = index;
    emit rowHovered(index, point);
}

void PaintedRowList::wheelEvent(QWheelEvent* event)
{
    if (fitsContent_) {
        // Left to the parent, so the wheel scrolls the page.
        event->ignore();
        return;
    }
    QListView::wheelEvent(event);
}

bool PaintedRowList::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Leave:
        setHovered(-1, {});
        break;
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos());
        const QString text =
            row >= 0 && toolTip_ ? toolTip_(row, help->pos() - rowRect(row).topLeft()) : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // The row's rectangle bounds the tip, which goes away when the pointer leaves the row.
            QToolTip::showText(help->globalPos(), plainToolTip(text), viewport(), rowRect(row));
        }
        return true;
    }
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void PaintedRowList::mouseReleaseEvent(QMouseEvent* event)
{
    // Taken and cleared before the signal, so a slot that changes the rows finds no press pending.
    const int pressed = pressedRow_;
    pressedRow_ = -1;
    event->accept();
    if (event->button() != Qt::LeftButton || pressed < 0) {
        return;
    }
    const QPoint point = event->position().toPoint();
    // A click needs the press and the release on the same row; dragging off it cancels.
    if (rowAt(point) == pressed) {
        emit rowClicked(pressed, point - rowRect(pressed).topLeft());
    }
}

} // namespace vellomark::ui
