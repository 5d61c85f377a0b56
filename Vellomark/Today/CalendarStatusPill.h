#pragma once

#include "UI/PaintedView.h"

#include <QColor>

namespace vellomark {

// An access state of the calendar toolbar: one line of 12 pt bold text (shrinking to 0.82 of
// its size before it is cut) with 9 points of inset, 26 points high, on a rounded square of
// its background colour with an outline.
class CalendarStatusPill : public ui::PaintedView {
    Q_OBJECT
public:
    struct Look {
        QString text;
        QColor foreground;
        QColor background;
        QColor stroke;
        bool operator==(const Look&) const = default;
    };

    explicit CalendarStatusPill(QWidget* parent = nullptr);

    void setLook(Look look);
    const Look& look() const { return look_; }

private:
    Look look_;
};

} // namespace vellomark
