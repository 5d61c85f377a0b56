#include "FriendReminders/UI/FriendPageWidgets.h"

#include "UI/Shapes.h"

#include <QLayout>
#include <QPainter>

namespace vellomark {

FriendFilledBox::FriendFilledBox(const QColor& fill, const QColor& stroke, QWidget* parent)
    : FriendFilledBox(fill, stroke, 8, parent)
{
}

FriendFilledBox::FriendFilledBox(const QColor& fill, const QColor& stroke, qreal radius, QWidget* parent)
    : QWidget(parent), fill_(fill), stroke_(stroke), radius_(radius)
{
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
        QLayoutItem* item = layout->takeAt(0);
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace vellomark
