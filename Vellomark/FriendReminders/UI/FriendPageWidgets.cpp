/*
 * Paints the rounded box, switches a card row between horizontal and vertical, and empties
 * layouts. The row chooses its direction on each resize from the new width alone, and the layout
 * itself holds the answer, so isStacked needs no flag that could drift.
 */
#include "FriendReminders/UI/FriendPageWidgets.h"

#include "UI/Shapes.h"

#include <QBoxLayout>
#include <QPainter>
#include <QResizeEvent>

namespace vellomark {

FriendFilledBox::FriendFilledBox(const QColor& fill, const QColor& stroke, QWidget* parent)
    : FriendFilledBox(fill, stroke, 8, parent)
{
}

FriendFilledBox::FriendFilledBox(const QColor& fill, const QColor& stroke, qreal radius, QWidget* parent)
    : QWidget(parent), fill_(fill), stroke_(stroke), radius_(radius)
{
}

FriendCardRow::FriendCardRow(int sideBySideWidth, int spacing, QWidget* parent)
    : QWidget(parent), sideBySideWidth_(sideBySideWidth),
      layout_(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing);
}

void FriendCardRow::addCard(QWidget* card, int stretch)
{
    card->setParent(this);
    card->setSizePolicy(QSizePolicy::Expanding, card->sizePolicy().verticalPolicy());
    layout_->addWidget(card, stretch, Qt::AlignTop);
}

bool FriendCardRow::isStacked() const
{
    return layout_->direction() == QBoxLayout::TopToBottom;
}

void FriendCardRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void FriendCardRow::arrange(int width)
{
    // The limit itself counts as wide enough: with a limit of 700, a width of 700 is side by side
    // and 699 is stacked.
    const QBoxLayout::Direction direction =
        width >= sideBySideWidth_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Resizes that stay on one side of the limit leave the layout untouched.
    if (layout_->direction() != direction) {
        layout_->setDirection(direction);
        for (int i = 0; i < layout_->count(); ++i) {
            // Stacked, each card takes the row's whole width.
            layout_->setAlignment(layout_->itemAt(i)->widget(),
                                  direction == QBoxLayout::LeftToRight ? Qt::AlignTop : Qt::Alignment());
        }
    }
}

void FriendFilledBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::paintRoundedCard(painter, QRectF(rect()), radius_, fill_, stroke_);
}

void removeLayoutItemsLater(QLayout* layout, int keep)
{
    while (layout->count() > keep) {
        // Taking from the front is what spares the last `keep` items; with `keep` at or above the
        // count nothing is removed.
        QLayoutItem* item = layout->takeAt(0);
        if (QWidget* widget = item->widget()) {
            // Hidden now, because deleteLater leaves the widget alive until the event loop runs
            // again.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the item to the caller, and deleting a widget's item does not delete the
        // widget.
        delete item;
    }
}

} // namespace vellomark
