#pragma once

#include <QColor>
#include <QWidget>

class QLayout;

namespace vellomark {

// A box drawn as a rounded rectangle (radius 8 unless given) with a fill and an outline; the
// friend page's fields, summary rows and list tables sit on it.
class FriendFilledBox : public QWidget {
    Q_OBJECT

public:
    FriendFilledBox(const QColor& fill, const QColor& stroke, QWidget* parent = nullptr);
    FriendFilledBox(const QColor& fill, const QColor& stroke, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    QColor stroke_;
    qreal radius_ = 8;
};

// Takes every item but the last `keep` out of `layout`; their views are hidden and deleted on
// the next turn of the event loop (one of them may be the sender of the click being handled).
void removeLayoutItemsLater(QLayout* layout, int keep = 0);

} // namespace vellomark
