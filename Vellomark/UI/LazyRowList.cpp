#include "UI/LazyRowList.h"

#include "UI/ScrollBars.h"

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
        const int index = (it++)->first;
        QWidget* row = rows_[index];
        if (index >= count || row == nullptr || !shows(row, index)) {
            drop(index);
        }
    }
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
    const int first = std::max(0, top / rowHeight_ - 1);
    const int last = std::min(count_ - 1, (top + height) / rowHeight_ + 1);
    for (auto it = rows_.begin(); it != rows_.end();) {
        const int index = (it++)->first;
        if (index < first || index > last) {
            drop(index);
        }
    }
    const int width = viewport()->width();
    for (int index = first; index <= last && factory_; ++index) {
        QPointer<QWidget>& row = rows_[index];
        if (!row) {
            row = factory_(index);
            if (!row) {
                rows_.erase(index);
                continue;
            }
            row->setParent(canvas_);
            row->show();
        }
        row->setGeometry(0, index * rowHeight_, width, rowHeight_);
    }
}

} // namespace vellomark::ui
