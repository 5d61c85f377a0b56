#pragma once

#include "UI/PaintedView.h"

#include <QColor>
#include <QString>

#include <optional>

namespace vellomark {

// A small rounded pill stating one fact: an optional leading mark, then one line of text at
// 12 pt bold in the foreground colour on the background colour, 22 points high. The source,
// agent run and counter pills all have this form; painted rows draw it with paint().
class TaskMetaPill : public ui::PaintedView {
    Q_OBJECT
public:
    struct Look {
        QString text;
        QColor foreground;
        QColor background;
        // A leading symbol (10 pt bold), only when given.
        QString systemImage;
        // A leading 6-point dot in this colour, only when valid (the agent pill's unread mark).
        QColor dot;
        // Space between the leading mark and the text.
        qreal spacing = 4;
        // The tool tip; the text when empty.
        QString help;

        bool operator==(const Look&) const = default;
        QString toolTip() const { return help.isEmpty() ? text : help; }
    };

    static constexpr qreal kHeight = 22;

    explicit TaskMetaPill(QWidget* parent = nullptr);
    explicit TaskMetaPill(Look look, QWidget* parent = nullptr);

    void setLook(Look look);
    const Look& look() const { return look_; }

    static qreal width(const Look& look);
    // Has the look's symbol made ahead for a pill drawn soon.
    static void prepareSymbol(const Look& look);
    // Draws the pill with its left edge at `left`, centred on `centreY`.
    static void paint(QPainter& painter, qreal left, qreal centreY, const Look& look);

private:
    Look look_;
};

} // namespace vellomark
