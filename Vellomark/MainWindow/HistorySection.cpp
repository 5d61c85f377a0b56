/*
 * Shows a title above either a placeholder card or a painted list of tasks, and turns clicks and
 * keyboard activations into signals that carry a task's id. setRows() replaces the row data and
 * switches between card and list; the callbacks handed to the list look the data up by index
 * whenever the list asks. The section changes no task itself: whoever handles the signals does
 * that and passes new rows back in.
 */
#include "MainWindow/HistorySection.h"

#include "MainWindow/HistoryEmptyRow.h"
#include "MainWindow/HistoryTaskRow.h"
#include "UI/Accessibility.h"
#include "UI/Fonts.h"
#include "UI/PaintedRowList.h"
#include "UI/PlainText.h"
#include "UI/RootTheme.h"
#include "UI/TextLabel.h"

#include <QVBoxLayout>

namespace vellomark {

namespace {

constexpr int kRowSpacing = 10;
constexpr int kTitleSpacing = 12;

// The keyboard's parts of a row: the row itself (its main button) and the delete button.
enum class RowPart { primary, remove };

} // namespace

HistorySection::HistorySection(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    title_ = new ui::TextLabel(ui::systemFont(14, ui::FontWeight::bold), RootTheme::secondaryText(), 1, this);
    column->addWidget(title_);
    // Kept as a member because setRows() changes its height depending on whether there are rows.
    gap_ = new QSpacerItem(0, kTitleSpacing, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addSpacerItem(gap_);
    empty_ = new HistoryEmptyRow(this);
    column->addWidget(empty_);
    list_ = new ui::PaintedRowList(this);
    list_->setFitsContent(true);
    list_->setRowGeometry(HistoryTaskRow::kHeight, kRowSpacing);
    column->addWidget(list_);
    // The callbacks check the index because setRows() replaces rows_ before it tells the list the
    // new count: in between, the list may still ask for a row that is gone.
    list_->setRowPainter([this](QPainter& painter, const QRect& row, int index) {
        if (index < 0 || index >= rows_.size()) {
            return;
        }
        const Row& entry = rows_[index];
        HistoryTaskRow::paint(
            painter, row,
            {&entry.task, entry.accessory, !entry.deleteHelp.isEmpty(), list_->hoveredRow() == index});
    });
    list_->setRowText([this](int index) {
        return index >= 0 && index < rows_.size() ? rows_[index].task.title : QString();
    });
    list_->setRowToolTip([this](int index, const QPoint& point) {
        if (index < 0 || index >= rows_.size()) {
            return QString();
        }
        const Row& entry = rows_[index];
        // Built from the row's size alone, so the square is relative to the row's corner, and
        // `point` is compared in the same coordinates.
        const QRect button = HistoryTaskRow::deleteButtonRect(list_->rowRect(index).size());
        return !entry.deleteHelp.isEmpty() && button.contains(point) ? entry.deleteHelp : entry.primaryHelp;
    });
    list_->setRowDescription([this](int index) {
        return index >= 0 && index < rows_.size() ? rows_[index].accessory : QString();
    });
    list_->setRowParts([this](int index, const QSize& size) {
        QList<ui::PaintedRowPart> parts;
        if (index < 0 || index >= rows_.size()) {
            return parts;
        }
        const Row& entry = rows_[index];
        ui::PaintedRowPart primary;
        primary.id = static_cast<int>(RowPart::primary);
        // The main part covers the full row, the delete button's square included; the smaller
        // delete part is added after it, and only when there is a delete help text.
        primary.rect = QRect(QPoint(0, 0), size);
        primary.name = ui::actionOn(entry.primaryHelp, ui::singleLineText(entry.task.title));
        primary.ring = ui::RingShape::roundedRect(10);
        parts << primary;
        if (!entry.deleteHelp.isEmpty()) {
            ui::PaintedRowPart remove;
            remove.id = static_cast<int>(RowPart::remove);
            remove.rect = HistoryTaskRow::deleteButtonRect(size);
            remove.name = ui::actionOn(entry.deleteHelp, ui::singleLineText(entry.task.title));
            remove.ring = ui::RingShape::roundedRect(7);
            parts << remove;
        }
        return parts;
    });
    connect(list_, &ui::PaintedRowList::partActivated, this, [this](int index, int part) {
        if (index < 0 || index >= rows_.size()) {
            return;
        }
        // Copied, not referenced: a slot that changes the tasks can lead back into setRows(),
        // which replaces rows_ while the signal is still being delivered.
        const QUuid id = rows_[index].task.id;
        if (part == static_cast<int>(RowPart::remove)) {
            emit deleteActivated(id);
        } else {
            emit primaryActivated(id);
        }
    });
    connect(list_, &ui::PaintedRowList::rowClicked, this, &HistorySection::clickRow);
    // A hovered row is lifted and casts a shadow beyond its own rectangle, so the whole viewport
    // is repainted instead of one row.
    connect(list_, &ui::PaintedRowList::rowHovered, list_, [this] { list_->viewport()->update(); });
    list_->hide();
}

void HistorySection::setTitle(const QString& title)
{
    title_->setText(title);
    list_->setAccessibleName(title);
}

void HistorySection::setEmptyText(const QString& text)
{
    empty_->setText(text);
}

// With rows the gap shrinks to 12 - 10 = 2, and the 10 the list adds above its first row brings
// the distance back to 12. Without rows the card gets the full 12.
void HistorySection::setRows(QList<Row> rows)
{
    rows_ = std::move(rows);
    empty_->setVisible(rows_.isEmpty());
    list_->setVisible(!rows_.isEmpty());
    // The list puts its spacing above every row: the first row's comes out of the title gap.
    gap_->changeSize(0, rows_.isEmpty() ? kTitleSpacing : kTitleSpacing - kRowSpacing, QSizePolicy::Minimum,
                     QSizePolicy::Fixed);
    // A spacer's new size takes effect only once its layout is invalidated.
    layout()->invalidate();
    list_->setRowCount(static_cast<int>(rows_.size()));
    list_->updateAllRows();
}

void HistorySection::clickRow(int index, const QPoint& point)
{
    if (index < 0 || index >= rows_.size()) {
        return;
    }
    const Row& entry = rows_[index];
    // A copy for the same reason as in the partActivated handler: `entry` may dangle as soon as a
    // slot refills the section.
    const QUuid id = entry.task.id;
    const QRect button =
        HistoryTaskRow::deleteButtonRect(QSize(list_->viewport()->width(), HistoryTaskRow::kHeight));
    if (!entry.deleteHelp.isEmpty() && button.contains(point)) {
        emit deleteActivated(id);
    } else {
        emit primaryActivated(id);
    }
}

} // namespace vellomark
