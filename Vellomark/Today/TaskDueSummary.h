#pragma once

#include "Core/AppCopy.h"
#include "Core/TodoTask.h"
#include "UI/PaintedView.h"

#include <QDateTime>

namespace vellomark {

class Clock;
namespace ui {
class LanguageSource;
}

// When a task is due, in words relative to today: a calendar symbol and the due text in the
// secondary text colour, or a warning triangle and "Overdue HH:mm" in the danger colour.
// Today and tomorrow are judged against the clock's date when drawn. One line.
class TaskDueSummary : public ui::PaintedView {
    Q_OBJECT
public:
    TaskDueSummary(ui::LanguageSource& language, const Clock& clock, const QDateTime& dueAt,
                   TodoTaskDeadlineState state, QWidget* parent = nullptr);

    void setDue(const QDateTime& dueAt, TodoTaskDeadlineState state);
    QString dueText() const;

    static QColor color(TodoTaskDeadlineState state);
    static QString symbol(TodoTaskDeadlineState state);
    static qreal width(const QString& text);
    // Draws the summary of `text` with its left edge at `left`, centred on `centreY`, no
    // wider than `maxWidth`.
    static void paint(QPainter& painter, qreal left, qreal centreY, qreal maxWidth, const QString& text,
                      TodoTaskDeadlineState state);

private:
    ui::LanguageSource& language_;
    const Clock& clock_;
    QDateTime dueAt_;
    TodoTaskDeadlineState state_;
};

} // namespace vellomark
