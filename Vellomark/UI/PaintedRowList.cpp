#include "UI/PaintedRowList.h"

#include "UI/PlainText.h"
#include "UI/ScrollBars.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace vellomark::ui {

class PaintedRowList::CountModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= count || !text ||
            (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) {
            return {};
        }
        return text(index.row());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
    void reset(int newCount)
    {
        beginResetModel();
        count = std::max(0, newCount);
        endResetModel();
    }

    int count = 0;
    RowText text;
};

class PaintedRowList::RowDelegate final : public QAbstractItemDelegate {
public:
    explicit RowDelegate(PaintedRowList* list) : QAbstractItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!list_->painter_) {
            return;
        }
        ++list_->paintedRows_;
        const QRect row(0, option.rect.top() + list_->spacing_, list_->viewport()->width(),
                        list_->rowHeight_);
        painter->save();
        list_->painter_(*painter, row, index.row());
        painter->restore();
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
    setSpacing(0);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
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
    model_->text = std::move(text);
}

void PaintedRowList::setRowToolTip(RowToolTip toolTip)
{
    toolTip_ = std::move(toolTip);
}

void PaintedRowList::setFitsContent(bool fits)
{
    fitsContent_ = fits;
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, fits ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    updateGeometry();
}

QSize PaintedRowList::sizeHint() const
{
    if (!fitsContent_) {
        return QListView::sizeHint();
    }
    const qint64 height = static_cast<qint64>(model_->count) * (rowHeight_ + spacing_);
    // Qt caps widget heights at QWIDGETSIZE_MAX.
    return {QListView::sizeHint().width(), static_cast<int>(std::min<qint64>(height, QWIDGETSIZE_MAX))};
}

void PaintedRowList::setRowGeometry(int height, int spacing)
{
    rowHeight_ = std::max(1, height);
    spacing_ = std::max(0, spacing);
    scheduleDelayedItemsLayout();
    updateGeometry();
}

void PaintedRowList::setRowCount(int count)
{
    pressedRow_ = -1;
    paintedRows_ = 0;
    hoveredRow_ = -1;
    model_->reset(count);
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
    if (index < 0 && hoveredRow_ < 0) {
        return;
    }
    hoveredRow_ = index;
    emit rowHovered(index, point);
}

void PaintedRowList::wheelEvent(QWheelEvent* event)
{
    if (fitsContent_) {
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
    const int pressed = pressedRow_;
    pressedRow_ = -1;
    event->accept();
    if (event->button() != Qt::LeftButton || pressed < 0) {
        return;
    }
    const QPoint point = event->position().toPoint();
    if (rowAt(point) == pressed) {
        emit rowClicked(pressed, point - rowRect(pressed).topLeft());
    }
}

} // namespace vellomark::ui
