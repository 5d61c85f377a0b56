/*
 * Shows a long column of equal rows while keeping widgets only for the stretch near the viewport.
 * The canvas is as tall as all rows together, so the scroll bar covers the full list, and fill()
 * works out from the scroll position which rows belong, drops the others and builds those that
 * lack a view. Scrolling, resizing and reload() all lead to fill(), and newly built rows are then
 * threaded into the window's Tab order. Setting the factory or the row height does not refill by
 * itself, so reload() has to follow.
 */
#include "UI/LazyRowList.h"

#include "UI/ScrollBars.h"
#include "UI/TabOrder.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace vellomark::ui {

LazyRowList::LazyRowList(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    applyOverlayScrollBarStyle(this);
    // The list is no Tab stop of its own: the keyboard goes to its rows' controls.
    makePageScroller(this);
    canvas_ = new QWidget;
    setWidget(canvas_);
    // The rows lie on whatever is behind the list: the scroll area makes the view it scrolls
    // fill its background, which would hide that.
    canvas_->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyRowList::fill);
}

void LazyRowList::setRowFactory(RowFactory factory)
{
    factory_ = std::move(factory);
}

void LazyRowList::setRowHeight(int height)
{
    // fill() divides by the height, so it stays at least 1.
    rowHeight_ = std::max(1, height);
}

QWidget* LazyRowList::rowView(int index) const
{
    const auto found = rows_.find(index);
    return found == rows_.end() ? nullptr : found->second.data();
}

void LazyRowList::reload(int count)
{
    reload(count, [](QWidget*, int) { return false; });
}

void LazyRowList::reload(int count, const std::function<bool(QWidget* row, int index)>& shows)
{
    for (auto it = rows_.begin(); it != rows_.end();) {
        // The iterator moves on before drop() erases the entry it stood on.
        const int index = (it++)->first;
        QWidget* row = rows_[index];
        if (index >= count || row == nullptr || !shows(row, index)) {
            drop(index);
        }
    }
    // Set before the canvas height: a shorter canvas can move the scroll bar, which runs fill()
    // with this count.
    count_ = std::max(0, count);
    canvas_->setFixedHeight(count_ * rowHeight_);
    fill();
}

void LazyRowList::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    fill();
}

void LazyRowList::drop(int index)
{
    const auto found = rows_.find(index);
    if (found == rows_.end()) {
        return;
    }
    if (QWidget* row = found->second) {
        row->hide();
        row->deleteLater();
    }
    rows_.erase(found);
}

void LazyRowList::fill()
{
    const int top = verticalScrollBar()->value();
    const int height = std::max(viewport()->height(), 1);
    // With rows of 44, a scroll position of 100 and a view 300 high, rows 1 (100 / 44 - 1) to 10
    // (400 / 44 + 1) are kept, cut off at the list's ends.
    const int first = std::max(0, top / rowHeight_ - 1);
    const int last = std::min(count_ - 1, (top + height) / rowHeight_ + 1);
    for (auto it = rows_.begin(); it != rows_.end();) {
        const int index = (it++)->first;
        if (index < first || index > last) {
            drop(index);
        }
    }
    const int width = viewport()->width();
    bool built = false;
    for (int index = first; index <= last && factory_; ++index) {
        // operator[] adds an empty entry for a missing row. It is erased again when the factory
        // returns null, so builtRowCount() does not count it.
        QPointer<QWidget>& row = rows_[index];
        if (!row) {
            row = factory_(index);
            if (!row) {
                rows_.erase(index);
                continue;
            }
            row->setParent(canvas_);
            // A child given to a parent that is already visible stays hidden until it is shown.
            row->show();
            built = true;
        }
        row->setGeometry(0, index * rowHeight_, width, rowHeight_);
    }
    if (built) {
        chainRows();
    }
}

void LazyRowList::chainRows()
{
    // The Tab stop before the list stays first; the rows' controls follow it in row order, and
    // after them comes what followed it before.
    QWidget* previous = previousTabStop(this, this);
    if (previous == nullptr || previous->window() != window()) {
        previous = this;
    }
    QList<QWidget*> rows;
    for (const auto& [index, row] : rows_) {
        if (row != nullptr) {
            rows << row;
        }
    }
    placeInTabOrder(previous, rows);
}

int LazyRowList::builtRowHolding(const QWidget* widget) const
{
    for (const auto& [index, row] : rows_) {
        if (row != nullptr && widget != nullptr && row->isAncestorOf(widget)) {
            return index;
        }
    }
    return -1;
}

bool LazyRowList::focusNextPrevChild(bool next)
{
    QWidget* focused = QApplication::focusWidget();
    const int at = builtRowHolding(focused);
    const QList<QWidget*> own = tabStopsWithin(rowView(at), true);
    if (at < 0 || own.isEmpty() || (next ? own.constLast() : own.constFirst()) != focused) {
        return QScrollArea::focusNextPrevChild(next);
    }
    // Leaving the row: on to the nearest row with a control, built and scrolled to if need be.
    const int step = next ? 1 : -1;
    for (int target = at + step; target >= 0 && target < count_; target += step) {
        // The row's middle with half a row of margin brings the whole row into view: row 20 of
        // height 44 asks for 902 plus and minus 22, which is 880 to 924.
        ensureVisible(0, target * rowHeight_ + rowHeight_ / 2, 0, rowHeight_ / 2);
        // Scrolling runs fill() only when the bar's value changes, so the row is made sure of
        // here.
        fill();
        const QList<QWidget*> stops = tabStopsWithin(rowView(target), true);
        if (!stops.isEmpty()) {
            (next ? stops.constFirst() : stops.constLast())
                ->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QScrollArea::focusNextPrevChild(next);
}

} // namespace vellomark::ui
