#pragma once

#include "Core/TodoTask.h"
#include "UI/LanguageSource.h"

#include <QWidget>

namespace vellomark::ui {

class SegmentKeyboard;

// Three segments side by side, high, medium and low, each a coloured dot and the priority's
// name in bold, with 1-point dividers between them on a white outlined box; the segment of
// the current priority is tinted and named in the accent. A click (pressed and released on
// the same segment) picks its priority; there is no way to pick none. The confirmation
// sheet and the task editor show it at their own sizes. The keyboard reaches it with Tab,
// moves between the segments with the arrows and picks one with Space or Return.
class PrioritySegmentedControl : public QWidget {
    Q_OBJECT
public:
    struct Style {
        int height = 38;
        int fontPointSize = 14;
        qreal dotSpacing = 8;
        qreal cornerRadius = 8;
        qreal selectedFillOpacity = 0.08;
        // Whether the selected segment's tint is clipped to the rounded frame.
        bool clipsToFrame = false;
        // Whether the label is centred on its letters' height (ascent less descent) rather
        // than on the font's whole line height.
        bool centresOnLetters = false;
        QSize preferredSize{300, 38};
        QSize minimumSize{120, 38};
        bool pointingCursor = false;
    };

    PrioritySegmentedControl(Style style, ui::LanguageSource& language, QWidget* parent = nullptr);

    TodoTaskPriority priority() const { return priority_; }
    void setPriority(TodoTaskPriority priority);
    // The segment of a priority, in the control's coordinates.
    QRect segmentRect(TodoTaskPriority priority) const;

    QSize sizeHint() const override { return style_.preferredSize; }
    QSize minimumSizeHint() const override { return style_.minimumSize; }

signals:
    // The user clicked a segment (the selected one too).
    void priorityPicked(vellomark::TodoTaskPriority priority);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static TodoTaskPriority priorityAt(int segment);

    Style style_;
    SegmentKeyboard* keyboard_ = nullptr;
    ui::LanguageSource& language_;
    TodoTaskPriority priority_ = TodoTaskPriority::Medium;
    int pressedSegment_ = -1;
};

} // namespace vellomark::ui
