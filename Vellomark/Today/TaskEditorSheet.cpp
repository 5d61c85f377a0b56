/*
 * Builds an editing form inside a modal shell and turns its fields into one EditedTask for a
 * callback. The constructor creates the widgets, fills them from the given task and only then
 * listens for title changes, each of which decides again whether Save is enabled. Both save and
 * cancel end in dismiss_, which present supplies once the presenter exists. After save sets
 * isSaving_ it stays set, so further calls to save or cancel do nothing.
 */
#include "Today/TaskEditorSheet.h"

#include "Core/TextMetrics.h"
#include "Today/TaskEditorControlRow.h"
#include "Today/TaskEditorDueSelector.h"
#include "Today/TaskEditorInputField.h"
#include "Today/TaskEditorPrioritySelector.h"
#include "UI/SheetPresenter.h"
#include "UI/VellomarkModalButtonStyles.h"
#include "UI/VellomarkModalShell.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vellomark {

namespace {

// The values are matched by position, so their order has to follow VellomarkModalShellFields.
// Built afresh for each language change.
VellomarkModalShellFields shellFields(TaskEditorSheet::Mode mode, const AppCopy& copy)
{
    const bool create = mode == TaskEditorSheet::Mode::create;
    return {create ? copy.pick("New Task", "新建任务") : copy.pick("Edit Task", "编辑任务"),
            std::nullopt,
            create ? QStringLiteral("note.text.badge.plus") : QStringLiteral("pencil"),
            std::nullopt,
            VellomarkModalHeaderBadgeStyle::accent,
            std::nullopt,
            std::nullopt,
            // Wide enough for the due row with "Choose date and time" at the buttons' full size.
            704,
            560,
            {true},
            true,
            false,
            VellomarkModalShellLayout::largeSheet()};
}

} // namespace

TaskEditorSheet::TaskEditorSheet(Mode mode, const std::optional<TodoTask>& task, OnSave onSave,
                                 const Clock& clock, ui::LanguageSource& language, QWidget* parent)
    : QWidget(parent), mode_(mode), onSave_(std::move(onSave)), clock_(clock), language_(language)
{
    setObjectName(QStringLiteral("taskEditorSheet"));
    setAttribute(Qt::WA_NoSystemBackground);
    // buildContent and buildFooter also set the field and button members, which the code below
    // relies on. C++ does not fix the order in which the two arguments are evaluated, so neither
    // may use a widget the other creates.
    shell_ = new VellomarkModalShell(
        shellFields(mode_, language_.copy()), [this] { cancel(); }, buildContent(), buildFooter(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);

    if (task) {
        title_->setText(task->title);
        notes_->setText(task->detail.value_or(QString()));
        priority_->setPriority(task->priority);
        // Without a due time the current time is passed along only as a value for the selector to
        // hold; editedTask leaves it out while hasDueAt is false.
        due_->setValue(task->dueAt.has_value(), task->dueAt.value_or(clock_.now()));
    } else {
        due_->setValue(false, clock_.now());
    }
    connect(title_, &TaskEditorInputField::textChanged, this, &TaskEditorSheet::refreshFooter);
    connect(&language_, &ui::LanguageSource::languageChanged, this, &TaskEditorSheet::refreshShell);
    // The fields were filled before the title was connected, so the buttons get their first state
    // here.
    refreshFooter();
}

ui::SheetPresenter* TaskEditorSheet::present(QWidget* host, Mode mode, const std::optional<TodoTask>& task,
                                             OnSave onSave, const Clock& clock, ui::LanguageSource& language)
{
    auto* editor = new TaskEditorSheet(mode, task, std::move(onSave), clock, language);
    ui::SheetPresenter* sheet = ui::SheetPresenter::present(host, editor);
    // The pointer turns null when the presenter is destroyed, so a late call of the dismiss action
    // does nothing.
    const QPointer<ui::SheetPresenter> guard(sheet);
    editor->setDismissAction([guard] {
        if (guard) {
            guard->dismiss();
        }
    });
    editor->title_->input()->setFocus();
    return sheet;
}

QWidget* TaskEditorSheet::buildContent()
{
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    title_ = new TaskEditorInputField([](const AppCopy& copy) { return copy.pick("Title", "标题"); },
                                      kTitleMaximum, 56, false, language_, content);
    notes_ = new TaskEditorInputField(
        [](const AppCopy& copy) { return copy.pick("Add task notes if needed", "可补充任务说明"); },
        kNotesMaximum, 118, true, language_, content);
    title_->setAccessibleLabel([](const AppCopy& copy) { return copy.pick("Title", "标题"); });
    notes_->setAccessibleLabel([](const AppCopy& copy) { return copy.pick("Notes", "备注"); });
    priority_ = new TaskEditorPrioritySelector(language_);
    due_ = new TaskEditorDueSelector(clock_, language_);
    column->addWidget(title_);
    column->addWidget(notes_);
    column->addWidget(new TaskEditorControlRow(
        [](const AppCopy& copy) { return copy.pick("Priority", "优先级"); }, priority_, language_, content));
    column->addWidget(new TaskEditorControlRow(&TaskEditorDueSelector::title, due_, language_, content));
    // Takes up the spare height, so the rows stay together at the top.
    column->addStretch(1);
    return content;
}

QWidget* TaskEditorSheet::buildFooter()
{
    auto* footer = new QWidget();
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    auto* cancel = new VellomarkModalButton(VellomarkModalButtonKind::ghost, QString(), footer);
    cancel->setLocalizedText([](const AppCopy& copy) { return copy.pick("Cancel", "取消"); }, language_);
    auto* save = new VellomarkModalButton(VellomarkModalButtonKind::primary, QString(), footer);
    save->setLocalizedText([](const AppCopy& copy) { return copy.pick("Save", "保存"); }, language_);
    save->setSymbol(QStringLiteral("checkmark"));
    row->addWidget(cancel);
    row->addStretch(1);
    row->addWidget(save);
    connect(cancel, &QAbstractButton::clicked, this, &TaskEditorSheet::cancel);
    connect(save, &QAbstractButton::clicked, this, &TaskEditorSheet::save);
    // The members have the plain button type, so the text and symbol are set through the locals
    // above.
    cancel_ = cancel;
    save_ = save;
    return footer;
}

// Renews the shell's own texts only; the input fields follow the language through their own
// connections.
void TaskEditorSheet::refreshShell()
{
    shell_->setFields(shellFields(mode_, language_.copy()));
}

void TaskEditorSheet::refreshFooter()
{
    save_->setEnabled(canSave());
    cancel_->setEnabled(!isSaving_);
}

bool TaskEditorSheet::canSave() const
{
    return !isSaving_ && !trimmedText(title_->text()).isEmpty();
}

TaskEditorSheet::EditedTask TaskEditorSheet::editedTask() const
{
    // The selector keeps its time after the user clears it, so hasDueAt has to be asked first, or
    // a cleared due time would be saved.
    return {trimmedText(title_->text()), trimmedNonEmpty(notes_->text()), priority_->priority(),
            due_->hasDueAt() ? std::optional<QDateTime>(due_->dueAt()) : std::nullopt};
}

void TaskEditorSheet::save()
{
    // Needed although the button is disabled, because save can also be called directly.
    if (!canSave()) {
        return;
    }
    // Set before the callback runs, so a save or cancel called from inside it returns at once.
    isSaving_ = true;
    refreshFooter();
    const EditedTask edited = editedTask();
    if (onSave_) {
        onSave_(edited);
    }
    // Closing comes last: the values have been handed over, and nothing after it touches the
    // sheet.
    if (dismiss_) {
        dismiss_();
    }
}

void TaskEditorSheet::cancel()
{
    if (isSaving_) {
        return;
    }
    if (dismiss_) {
        dismiss_();
    }
}

} // namespace vellomark
