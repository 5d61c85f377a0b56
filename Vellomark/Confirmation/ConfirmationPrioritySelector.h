#pragma once

#include "Core/TodoTask.h"
#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark {

// Three segments side by side, high, medium and low, each a coloured dot and the priority's
// name; the segment of the current priority is tinted and named in the accent. A click on a
// segment picks its priority; there is no way to pick none.
class ConfirmationPrioritySelector : public QWidget {
    Q_OBJECT
public:
    explicit ConfirmationPrioritySelector(ui::LanguageSource& language = ui::LanguageSource::shared(),
                                          QWidget* parent = nullptr);

    TodoTaskPriority priority() const { return priority_; }
    void setPriority(TodoTaskPriority priority);
    // The segment of a priority, in the selector's coordinates.
    QRect segmentRect(TodoTaskPriority priority) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user clicked a segment (the selected one too).
    void priorityPicked(vellomark::TodoTaskPriority priority);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ui::LanguageSource& language_;
    TodoTaskPriority priority_ = TodoTaskPriority::Medium;
    int pressedSegment_ = -1;
};

} // namespace vellomark
