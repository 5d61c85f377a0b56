#pragma once

#include "Core/AppCopy.h"
#include "Core/TodoTask.h"
#include "UI/PaintedView.h"

namespace vellomark {

namespace ui {
class LanguageSource;
}

// A task's priority as a flag and its name, in the priority's colour, or in the danger
// colour when the task is overdue. One line.
class TaskPrioritySummary : public ui::PaintedView {
    Q_OBJECT
public:
    TaskPrioritySummary(ui::LanguageSource& language, TodoTaskPriority priority, bool overdue,
                        QWidget* parent = nullptr);

    void setPriority(TodoTaskPriority priority, bool overdue);

    static QColor color(TodoTaskPriority priority, bool overdue);
    static qreal width(TodoTaskPriority priority, const AppCopy& copy);
    static QString symbol();
    // Draws the summary with its left edge at `left`, centred on `centreY`, no wider than
    // `maxWidth`.
    static void paint(QPainter& painter, qreal left, qreal centreY, qreal maxWidth, TodoTaskPriority priority,
                      bool overdue, const AppCopy& copy);

private:
    ui::LanguageSource& language_;
    TodoTaskPriority priority_;
    bool overdue_;
};

} // namespace vellomark
