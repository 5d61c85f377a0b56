#pragma once

#include <QColor>
#include <QWidget>

class QBoxLayout;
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

// Two cards side by side while the row is at least `sideBySideWidth` wide, one above the
// other below that, so that a narrow window shows every control without scrolling sideways.
// Side by side the cards share the width in the proportion of their stretch factors.
class FriendCardRow : public QWidget {
    Q_OBJECT

public:
    FriendCardRow(int sideBySideWidth, int spacing, QWidget* parent = nullptr);

    void addCard(QWidget* card, int stretch);
    bool isStacked() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    int sideBySideWidth_;
    QBoxLayout* layout_;
};

// Takes every item but the last `keep` out of `layout`; their views are hidden and deleted on
// the next turn of the event loop (one of them may be the sender of the click being handled).
void removeLayoutItemsLater(QLayout* layout, int keep = 0);

} // namespace vellomark
