#pragma once

#include "Core/AppSettings.h"
#include "Core/TodoTask.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>

namespace vellomark {

// Which of a task's two due-task reminders: some time before the due time ("lead") or
// at the due time itself ("deadline").
enum class DueTaskReminderPhase { Lead, Deadline };
inline constexpr std::array<DueTaskReminderPhase, 2> kAllDueTaskReminderPhases{
    DueTaskReminderPhase::Lead, DueTaskReminderPhase::Deadline};
QString toRaw(DueTaskReminderPhase phase);
std::optional<DueTaskReminderPhase> dueTaskReminderPhaseFromRaw(const QString& raw);

// One reminder of one task: when it falls due and the key it is remembered under.
struct DueTaskReminderCandidate {
    TodoTask task;
    QDateTime triggerAt;
    QString reminderKey;
    DueTaskReminderPhase phase = DueTaskReminderPhase::Lead;

    bool operator==(const DueTaskReminderCandidate&) const = default;
};

// The rules of due-task reminders. An open, undeleted task with a due time earns a lead
// reminder `leadTime` before it and, when enabled, a deadline reminder at it. A task
// created or changed inside the lead window gets no early lead: with deadline reminders
// on it gets only the deadline one, with them off the lead reminder moves to the due
// time. A task last changed at or after its due time gets none.
//
// Each reminder is remembered under a key: "<TASK-UUID>|<due seconds>|<lead>|lead" or
// "<TASK-UUID>|<due seconds>|deadline", the due time in whole seconds since 1970 (halves
// rounded away from zero). Changing the due time, or the lead time for a lead reminder,
// gives a new key. Due times are instants: the time zone plays no part.
//
// Pure functions; no state.
class DueTaskReminderPolicy {
public:
    DueTaskReminderPolicy() = delete;

    using HasReminded = std::function<bool(const QString& reminderKey)>;

    // The due time, when the task has one that is strictly later than its last change.
    static std::optional<QDateTime> deadlineTriggerDate(const TodoTask& task);
    // The task's reminders, the lead reminder first; none for an ineligible task.
    static QList<DueTaskReminderCandidate>
    reminderCandidates(const TodoTask& task, FlightReminderLeadTime leadTime, bool deadlineReminderEnabled);
    // Nothing when the task has no due time.
    static std::optional<QString> reminderKey(const TodoTask& task, FlightReminderLeadTime leadTime,
                                              DueTaskReminderPhase phase);
    // The task a key belongs to: its first non-empty "|"-separated piece read as a UUID.
    static std::optional<QUuid> taskID(QStringView reminderKey);
    // The due time in whole seconds since 1970 as it appears in keys.
    static qint64 keySeconds(const QDateTime& dueAt);

    // The reminders due at `now` and not yet shown, best first: earlier trigger, then
    // earlier due time, higher priority, lead before deadline, earlier creation (ties keep
    // the order of `tasks`). A reminder is due however long ago its time passed, except an
    // unshown lead reminder once the deadline reminder (when enabled) has taken its place.
    static QList<DueTaskReminderCandidate> dueCandidates(const QList<TodoTask>& tasks,
                                                         FlightReminderLeadTime leadTime,
                                                         bool deadlineReminderEnabled, const QDateTime& now,
                                                         const HasReminded& hasReminded);

    // The earliest time, not before `now`, at which one of the tasks' reminders that is
    // not yet shown and not replaced falls due; nothing when there is none.
    static std::optional<QDateTime> nextTriggerDate(const QList<TodoTask>& tasks,
                                                    FlightReminderLeadTime leadTime,
                                                    bool deadlineReminderEnabled, const QDateTime& now,
                                                    const HasReminded& hasReminded);

    // True when `a` goes before `b`.
    static bool reminderSort(const DueTaskReminderCandidate& a, const DueTaskReminderCandidate& b);

private:
    // Instants as milliseconds since 1970: the policy runs over every task at every
    // evaluation, and plain numbers keep that cheap.
    struct Trigger {
        DueTaskReminderPhase phase;
        qint64 at;
    };
    // The phases and times of a task's reminders, without their keys.
    static std::array<std::optional<Trigger>, 2>
    triggers(const TodoTask& task, FlightReminderLeadTime leadTime, bool deadlineReminderEnabled);
    // Whether an unshown lead reminder has been replaced by the deadline reminder at `now`.
    static bool isReplacedLead(const TodoTask& task, DueTaskReminderPhase phase, bool deadlineReminderEnabled,
                               qint64 now);
    static QString keyFor(const TodoTask& task, FlightReminderLeadTime leadTime, DueTaskReminderPhase phase);
};

} // namespace vellomark
