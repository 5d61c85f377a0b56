#pragma once

#include "Core/Clock.h"
#include "Core/TodoTask.h"
#include "Today/Core/EditedTask.h"
#include "UI/LanguageSource.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace vellomark {

class TaskEditorDueSelector;
class TaskEditorInputField;
class TaskEditorPrioritySelector;
class VellomarkModalShell;
namespace ui {
class SheetPresenter;
}

// The sheet in which the user writes a new task or changes the title, notes, priority and due
// time of one. It never touches the task store: Save hands the values to `onSave` once and
// closes; Cancel, the close button and Escape close it without calling anything. Save is
// disabled while the title is blank; the character maxima only inform.
class TaskEditorSheet : public QWidget {
    Q_OBJECT
public:
    enum class Mode { create, edit };
    using EditedTask = vellomark::EditedTask;
    using OnSave = std::function<void(const EditedTask&)>;

    static constexpr int kTitleMaximum = static_cast<int>(kTodoTaskTitleMaximum);
    static constexpr int kNotesMaximum = static_cast<int>(kTodoTaskDetailMaximum);

    // `task` fills the fields once: the row's task for an edit, or a prefilled draft for a new
    // task (create mode with a task). Without one a new task starts at Medium with no due time.
    TaskEditorSheet(Mode mode, const std::optional<TodoTask>& task, OnSave onSave, const Clock& clock,
                    ui::LanguageSource& language, QWidget* parent = nullptr);

    // Shows an editor as a sheet over `host` (the page's window content). The sheet closes
    // itself when the user saves or cancels; the caller may close it with dismiss().
    static ui::SheetPresenter* present(QWidget* host, Mode mode, const std::optional<TodoTask>& task,
                                       OnSave onSave, const Clock& clock,
                                       ui::LanguageSource& language = ui::LanguageSource::shared());

    // Called to close the sheet (after Save, or on Cancel).
    void setDismissAction(std::function<void()> dismiss) { dismiss_ = std::move(dismiss); }

    Mode mode() const { return mode_; }
    bool isSaving() const { return isSaving_; }
    bool canSave() const;
    // The values Save would hand over now.
    EditedTask editedTask() const;

    void save();
    void cancel();

    VellomarkModalShell* shell() const { return shell_; }
    TaskEditorInputField* titleField() const { return title_; }
    TaskEditorInputField* notesField() const { return notes_; }
    TaskEditorPrioritySelector* prioritySelector() const { return priority_; }
    TaskEditorDueSelector* dueSelector() const { return due_; }
    QAbstractButton* saveButton() const { return save_; }
    QAbstractButton* cancelButton() const { return cancel_; }

private:
    QWidget* buildContent();
    QWidget* buildFooter();
    void refreshShell();
    void refreshFooter();

    Mode mode_;
    OnSave onSave_;
    const Clock& clock_;
    ui::LanguageSource& language_;
    std::function<void()> dismiss_;
    bool isSaving_ = false;
    VellomarkModalShell* shell_ = nullptr;
    TaskEditorInputField* title_ = nullptr;
    TaskEditorInputField* notes_ = nullptr;
    TaskEditorPrioritySelector* priority_ = nullptr;
    TaskEditorDueSelector* due_ = nullptr;
    QAbstractButton* save_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
};

} // namespace vellomark
