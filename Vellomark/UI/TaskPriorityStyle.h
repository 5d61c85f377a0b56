#pragma once

#include "Core/AppCopy.h"
#include "Core/TodoTask.h"

#include <QColor>
#include <QString>

namespace vellomark::ui {

// Every priority dot, circle and summary of the application shows a priority in one fixed
// colour and by one name.
QColor priorityColor(TodoTaskPriority priority);
QString priorityName(TodoTaskPriority priority, const AppCopy& copy);

} // namespace vellomark::ui
