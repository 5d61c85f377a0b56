/*
 * Keeps a pill in step with the agent run linked to one task. A new task, a changed run or a
 * changed language leads to reload(), which asks the static look() for text and colours and hides
 * the pill when there is no run.
 */
#include "Today/AgentRunPill.h"

#include "AgentMonitoring/Core/AgentRunStore.h"
#include "Today/Core/TaskPillTexts.h"
#include "UI/Colors.h"
#include "UI/LanguageSource.h"
#include "UI/VellomarkTheme.h"

namespace vellomark {

AgentRunPill::AgentRunPill(const AgentRunStore& runs, ui::LanguageSource& language, const QUuid& taskID,
                           const QDateTime& now, QWidget* parent)
    : TaskMetaPill(parent), runs_(runs), language_(language), taskID_(taskID), now_(now)
{
    connect(&language_, &ui::LanguageSource::languageChanged, this, &AgentRunPill::reload);
    connect(&runs_, &AgentRunStore::runsChanged, this, &AgentRunPill::reload);
    reload();
}

void AgentRunPill::setTask(const QUuid& taskID, const QDateTime& now)
{
    taskID_ = taskID;
    now_ = now;
    reload();
}

// now_ is the moment given at construction or the last setTask(), not the clock, so a reload after
// a store change still measures against it.
void AgentRunPill::reload()
{
    const std::optional<Look> found = look(runs_, taskID_, now_, language_.copy());
    setVisible(found.has_value());
    setLook(found.value_or(Look{}));
}

QString AgentRunPill::label(const AgentRun& run, const QDateTime& now, const AppCopy& copy)
{
    return TaskPillTexts::agentRunLabel(run, now, copy);
}

// The running state is tested first, so the outcome counts only for a run that is no longer
// running; one not completed gets the warning colour.
QColor AgentRunPill::foreground(const AgentRun& run)
{
    if (run.state == AgentRunState::Running) {
        return VellomarkTheme::accent();
    }
    if (run.outcome == AgentRunOutcome::Completed) {
        return ui::srgb(0.12, 0.62, 0.34);
    }
    return VellomarkTheme::warning();
}

std::optional<TaskMetaPill::Look> AgentRunPill::look(const AgentRunStore& runs, const QUuid& taskID,
                                                     const QDateTime& now, const AppCopy& copy)
{
    // A null id is not looked up and counts as having no run.
    const std::optional<AgentRun> run = taskID.isNull() ? std::nullopt : runs.run(taskID);
    if (!run) {
        return std::nullopt;
    }
    return look(*run, now, copy);
}

TaskMetaPill::Look AgentRunPill::look(const AgentRun& run, const QDateTime& now, const AppCopy& copy)
{
    Look look;
    look.text = label(run, now, copy);
    look.foreground = foreground(run);
    look.background = ui::withOpacity(look.foreground, 0.1);
    look.spacing = 5;
    if (run.reminderState == AgentRunReminderState::Unread) {
        look.dot = VellomarkTheme::warning();
    }
    return look;
}

} // namespace vellomark
