#pragma once

#include "Core/AppCopy.h"
#include "Core/TodoTask.h"
#include "Today/TaskMetaPill.h"

namespace vellomark {

namespace ui {
class LanguageSource;
}

// Where a task came from, as a pill with the source's symbol, name and colours; the name is
// also the tool tip.
class TaskSourcePill : public TaskMetaPill {
    Q_OBJECT
public:
    TaskSourcePill(ui::LanguageSource& language, TodoTaskSource source, QWidget* parent = nullptr);

    void setSource(TodoTaskSource source);

    using TaskMetaPill::look;
    static Look look(TodoTaskSource source, const AppCopy& copy);

private:
    ui::LanguageSource& language_;
    TodoTaskSource source_;
};

} // namespace vellomark
