#include "UI/TaskPriorityStyle.h"

#include "UI/Colors.h"

namespace vellomark::ui {

QColor priorityColor(TodoTaskPriority priority)
{
    switch (priority) {
    case TodoTaskPriority::High:
        return srgb(1.0, 0.3, 0.31);
    case TodoTaskPriority::Medium:
        return srgb(1.0, 0.67, 0.06);
    case TodoTaskPriority::Low:
        break;
    }
    return srgb(0.25, 0.78, 0.2);
}

QString priorityName(TodoTaskPriority priority, const AppCopy& copy)
{
    switch (priority) {
    case TodoTaskPriority::High:
        return copy.pick("High", "高");
    case TodoTaskPriority::Medium:
        return copy.pick("Medium", "中");
    case TodoTaskPriority::Low:
        break;
    }
    return copy.pick("Low", "低");
}

} // namespace vellomark::ui
