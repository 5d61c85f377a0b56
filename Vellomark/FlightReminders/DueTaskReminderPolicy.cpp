/*
 * Works out when a task's reminders fire and which of them are due. triggers() turns one task into
 * at most two moments, one a lead time before the due time and one at the due time; the lists and
 * the next wake-up time are built by looping over its result. keyFor gives each trigger a text
 * key, and the caller's hasReminded is asked about that key. Nothing is stored here, so a due
 * reminder is returned again until hasReminded answers true.
 */
#include "FlightReminders/DueTaskReminderPolicy.h"

#include "Core/JsonCoding.h"
#include "Core/RawEnum.h"

#include <algorithm>

namespace vellomark {

namespace {

constexpr std::array<RawName<DueTaskReminderPhase>, 2> kPhaseNames{{
    {DueTaskReminderPhase::Lead, "lead"},
    {DueTaskReminderPhase::Deadline, "deadline"},
}};

bool isEligible(const TodoTask& task)
{
    return !task.isDeleted() && task.dueAt && isOpenStatus(task.status);
}

// A trigger earlier than this moment is not created, so a task edited late does not at once set
// off a reminder for a time already gone.
QDateTime lastChange(const TodoTask& task)
{
    return std::max(task.createdAt, task.updatedAt);
}

} // namespace

QString toRaw(DueTaskReminderPhase phase)
{
    return rawNameOf(kPhaseNames, phase);
}

std::optional<DueTaskReminderPhase> dueTaskReminderPhaseFromRaw(const QString& raw)
{
    return valueOfRawName(kPhaseNames, raw);
}

std::optional<QDateTime> DueTaskReminderPolicy::deadlineTriggerDate(const TodoTask& task)
{
    // A task last changed exactly at its due time gets no trigger here, while the lead check in
    // triggers() accepts equality.
    if (!task.dueAt || *task.dueAt <= lastChange(task)) {
        return std::nullopt;
    }
    return *task.dueAt;
}

std::array<std::optional<DueTaskReminderPolicy::Trigger>, 2>
DueTaskReminderPolicy::triggers(const TodoTask& task, FlightReminderLeadTime leadTime,
                                bool deadlineReminderEnabled)
{
    std::array<std::optional<Trigger>, 2> result;
    // Past this check dueAt is set, which the code below and the callers' use of keyFor rely on.
    if (!isEligible(task)) {
        return result;
    }
    const QDateTime leadTrigger = task.dueAt->addSecs(-leadTimeInterval(leadTime));
    // For a task due at 12:00 with a 15-minute lead the trigger is 11:45. If the task was changed
    // at 11:50, the lead reminder moves to 12:00 when deadline reminders are off, and is left out
    // when they are on, since slot 1 then covers 12:00.
    if (lastChange(task) <= leadTrigger) {
        result[0] = Trigger{DueTaskReminderPhase::Lead, leadTrigger};
    } else if (!deadlineReminderEnabled) {
        if (const auto due = deadlineTriggerDate(task)) {
            result[0] = Trigger{DueTaskReminderPhase::Lead, *due};
        }
    }
    if (deadlineReminderEnabled) {
        if (const auto due = deadlineTriggerDate(task)) {
            result[1] = Trigger{DueTaskReminderPhase::Deadline, *due};
        }
    }
    return result;
}

// From the due time on, the deadline reminder stands in for a lead reminder not yet shown. Without
// this, a first look at 12:05 at a task due at 12:00 would bring up both.
bool DueTaskReminderPolicy::isReplacedLead(const TodoTask& task, DueTaskReminderPhase phase,
                                           bool deadlineReminderEnabled, const QDateTime& now)
{
    return deadlineReminderEnabled && phase == DueTaskReminderPhase::Lead && task.dueAt && now >= *task.dueAt;
}

qint64 DueTaskReminderPolicy::keySeconds(const QDateTime& dueAt)
{
    const qint64 milliseconds = dueAt.toMSecsSinceEpoch();
    qint64 seconds = milliseconds / 1000;
    // The remainder has the sign of the dividend, so halves round away from zero on both sides:
    // 1500 ms gives 2 and -1500 ms gives -2.
    const qint64 rest = milliseconds % 1000;
    if (rest >= 500) {
        ++seconds;
    } else if (rest <= -500) {
        --seconds;
    }
    return seconds;
}

// Needs task.dueAt to be set. The due time is part of the key, so moving it by a second or more
// makes a new key and the reminder can fire again.
QString DueTaskReminderPolicy::keyFor(const TodoTask& task, FlightReminderLeadTime leadTime,
                                      DueTaskReminderPhase phase)
{
    QString key =
        uuidText(task.id) + QLatin1Char('|') + QString::number(keySeconds(*task.dueAt)) + QLatin1Char('|');
    // A deadline key leaves out the lead time, so changing that setting does not bring back a
    // deadline reminder already given.
    if (phase == DueTaskReminderPhase::Lead) {
        key += toRaw(leadTime) + QLatin1Char('|');
    }
    return key + toRaw(phase);
}

std::optional<QString> DueTaskReminderPolicy::reminderKey(const TodoTask& task,
                                                          FlightReminderLeadTime leadTime,
                                                          DueTaskReminderPhase phase)
{
    if (!task.dueAt) {
        return std::nullopt;
    }
    return keyFor(task, leadTime, phase);
}

// Relies on keyFor putting the id first. An empty key, or one of separators alone, leaves no
// pieces and gives no id.
std::optional<QUuid> DueTaskReminderPolicy::taskID(QStringView reminderKey)
{
    const auto pieces = reminderKey.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        return std::nullopt;
    }
    return uuidFromText(pieces.first().toString());
}

QList<DueTaskReminderCandidate> DueTaskReminderPolicy::reminderCandidates(const TodoTask& task,
                                                                          FlightReminderLeadTime leadTime,
                                                                          bool deadlineReminderEnabled)
{
    QList<DueTaskReminderCandidate> candidates;
    for (const auto& trigger : triggers(task, leadTime, deadlineReminderEnabled)) {
        if (trigger) {
            candidates.append({task, trigger->at, keyFor(task, leadTime, trigger->phase), trigger->phase});
        }
    }
    return candidates;
}

bool DueTaskReminderPolicy::reminderSort(const DueTaskReminderCandidate& a, const DueTaskReminderCandidate& b)
{
    if (a.triggerAt != b.triggerAt) {
        return a.triggerAt < b.triggerAt;
    }
    if (a.task.dueAt != b.task.dueAt) {
        // A missing due time counts as the distant future.
        if (!a.task.dueAt || !b.task.dueAt) {
            // The two values differ, so at most one is missing here, and a comes first if it is
            // the one with a date.
            return a.task.dueAt.has_value();
        }
        return *a.task.dueAt < *b.task.dueAt;
    }
    if (a.task.priority != b.task.priority) {
        return priorityRank(a.task.priority) < priorityRank(b.task.priority);
    }
    if (a.phase != b.phase) {
        return a.phase == DueTaskReminderPhase::Lead;
    }
    return a.task.createdAt < b.task.createdAt;
}

QList<DueTaskReminderCandidate> DueTaskReminderPolicy::dueCandidates(const QList<TodoTask>& tasks,
                                                                     FlightReminderLeadTime leadTime,
                                                                     bool deadlineReminderEnabled,
                                                                     const QDateTime& now,
                                                                     const HasReminded& hasReminded)
{
    QList<DueTaskReminderCandidate> due;
    for (const TodoTask& task : tasks) {
        for (const auto& trigger : triggers(task, leadTime, deadlineReminderEnabled)) {
            if (!trigger || trigger->at > now ||
                isReplacedLead(task, trigger->phase, deadlineReminderEnabled, now)) {
                continue;
            }
            QString key = keyFor(task, leadTime, trigger->phase);
            if (!hasReminded(key)) {
                due.append({task, trigger->at, std::move(key), trigger->phase});
            }
        }
    }
    // Candidates that tie on every point of reminderSort stay in the order of the task list.
    std::stable_sort(due.begin(), due.end(), reminderSort);
    return due;
}

std::optional<QDateTime> DueTaskReminderPolicy::nextTriggerDate(const QList<TodoTask>& tasks,
                                                                FlightReminderLeadTime leadTime,
                                                                bool deadlineReminderEnabled,
                                                                const QDateTime& now,
                                                                const HasReminded& hasReminded)
{
    std::optional<QDateTime> next;
    for (const TodoTask& task : tasks) {
        for (const auto& trigger : triggers(task, leadTime, deadlineReminderEnabled)) {
            if (!trigger || isReplacedLead(task, trigger->phase, deadlineReminderEnabled, now)) {
                continue;
            }
            // A missed trigger counts as now, so the result is never in the past and an overdue
            // reminder asks for an immediate look.
            const QDateTime at = std::max(trigger->at, now);
            if ((!next || at < *next) && !hasReminded(keyFor(task, leadTime, trigger->phase))) {
                next = at;
            }
        }
    }
    return next;
}

} // namespace vellomark
