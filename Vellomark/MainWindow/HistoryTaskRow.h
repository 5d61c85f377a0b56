#pragma once

#include "Core/TodoTask.h"

#include <QRect>
#include <QString>

class QFont;
class QPainter;

namespace vellomark {

// One history row as the history list paints it: the done or bin symbol, the title on one
// line, the accessory text at the trailing end and, for done rows, the red delete button.
// Hovering raises the row by a point with a soft shadow and an accent outline. The whole
// row outside the delete button is the row's main button.
struct HistoryTaskRow {
    static constexpr int kHeight = 54;

    struct Content {
        const TodoTask* task = nullptr;
        QString accessory;
        bool hasDelete = false;
        bool hovering = false;
    };

    static void paint(QPainter& painter, const QRect& row, const Content& content);
    // A task's title as the row draws it in `width`: on one line, cut with "…" to fit, and
    // isolated (a title may come from outside, a calendar's or a friend's).
    static QString shownTitle(const QString& title, const QFont& font, qreal width);
    // The delete button's square, relative to a row of `rowSize` at the origin.
    static QRect deleteButtonRect(const QSize& rowSize);
    // The symbol of the main button: a check mark for a done task that is not deleted, a bin
    // otherwise.
    static QString symbolFor(const TodoTask& task);
};

} // namespace vellomark
