#pragma once

#include "Core/TodoTask.h"
#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark {

// The task editor's priority control: three segments, High, Medium and Low, each a coloured
// dot and the name at 16 pt bold, at least 44 points high and as wide as the room allows,
// with dividers after High and Medium, on a white outlined box. The selected segment is
// named in the accent on a light accent fill. A click picks that segment's priority.
class TaskEditorPrioritySelector : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit TaskEditorPrioritySelector(ui::LanguageSource& language, QWidget* parent = nullptr);

    TodoTaskPriority priority() const { return priority_; }
    void setPriority(TodoTaskPriority priority);
    QRect segmentRect(TodoTaskPriority priority) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void priorityChanged(vellomark::TodoTaskPriority priority);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ui::LanguageSource& language_;
    TodoTaskPriority priority_ = TodoTaskPriority::Medium;
};

} // namespace vellomark
