/*
 * Works out when due-task reminders fire, under which key each is remembered, and which are due
 * now or come next. triggers() supplies the fire times for reminderCandidates(), dueCandidates()
 * and nextTriggerDate(), and keyFor() names each reminder so that the caller's hasReminded can
 * recognise one already shown. Fire times are worked out in milliseconds since 1970 and turned
 * into UTC dates for the results. Nothing is stored here; tasks, settings and the current time
 * come in with the calls.
 */
#include "FlightReminders/Core/DueTaskReminderPolicy.h"

#include "Core/JsonCoding.h"
#include "Core/RawEnum.h"

#include <algorithm>

namespace vellomark {

namespace {

// The phase names end up in the stored reminder keys, so renaming one makes recorded reminders
// look unseen.
constexpr std::array<RawName<DueTaskReminderPhase>, 2> kPhaseNames{{
    {DueTaskReminderPhase::Lead, "lead"},
    {DueTaskReminderPhase::Deadline, "deadline"},
}};

// triggers() reads dueAt only after this test, and code that holds a trigger relies on it in turn
// to read dueAt unchecked.
bool isEligible(const TodoTask& task)
{
    return !task.isDeleted() && task.dueAt && task.dueAt->isValid() && isOpenStatus(task.status);
}

qint64 lastChange(const TodoTask& task)
{
    return std::max(task.createdAt.toMSecsSinceEpoch(), task.updatedAt.toMSecsSinceEpoch());
}

QDateTime instant(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// The identifier as upper-case text with hyphens, written straight into `key` (keys are
// built for thousands of tasks at every evaluation).
void appendUuidText(QString& key, const QUuid& id)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Room for 32 digits and 4 hyphens; there is no terminator, so the length is passed along at
    // the end.
    char text[36];
    int at = 0;
    // Writes digits from the highest down, leading zeros included: 0x1A2B with 4 digits starts at
    // shift 12 and gives "1A2B".
    const auto put = [&](quint64 value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
            text[at++] = kDigits[(value >> shift) & 0xF];
        }
    };
    put(id.data1, 8);
    text[at++] = '-';
    put(id.data2, 4);
    text[at++] = '-';
    put(id.data3, 4);
    text[at++] = '-';
    // The fourth group joins the first two bytes of data4, high byte first: 0x8F and 0x01 give
    // "8F01".
    put((quint64(id.data4[0]) << 8) | id.data4[1], 4);
    text[at++] = '-';
    for (int i = 2; i < 8; ++i) {
        put(id.data4[i], 2);
    }
    key.append(QLatin1StringView(text, at));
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
    // A due time at or before the last change gets no deadline reminder. Status and deletion are
    // not looked at here, unlike in triggers().
    if (!task.dueAt || !task.dueAt->isValid() || task.dueAt->toMSecsSinceEpoch() <= lastChange(task)) {
        return std::nullopt;
    }
    return *task.dueAt;
}

std::array<std::optional<DueTaskReminderPolicy::Trigger>, 2>
DueTaskReminderPolicy::triggers(const TodoTask& task, FlightReminderLeadTime leadTime,
                                bool deadlineReminderEnabled)
{
    // Slot 0 is for the lead reminder and slot 1 for the deadline; an empty slot means none is
    // planned.
    std::array<std::optional<Trigger>, 2> result;
    if (!isEligible(task)) {
        return result;
    }
    const qint64 due = task.dueAt->toMSecsSinceEpoch();
    const qint64 changed = lastChange(task);
    const bool deadlineExists = due > changed;
    const qint64 leadTrigger = due - qint64(leadTimeInterval(leadTime)) * 1000;
    // With a due time of 10:00 and an interval of 900 seconds the lead falls at 09:45. A task last
    // changed at 09:40 gets that lead; one changed at 09:50 gets a lead at 10:00 when deadline
    // reminders are off, and only the deadline reminder when they are on.
    if (changed <= leadTrigger) {
        result[0] = Trigger{DueTaskReminderPhase::Lead, leadTrigger};
    } else if (!deadlineReminderEnabled && deadlineExists) {
        // Created or changed inside the lead window: the lead reminder comes at the due time.
        result[0] = Trigger{DueTaskReminderPhase::Lead, due};
    }
    if (deadlineReminderEnabled && deadlineExists) {
        result[1] = Trigger{DueTaskReminderPhase::Deadline, due};
    }
    return result;
}

// From the due time on, the deadline reminder stands for both, so a lead that was missed is not
// shown beside it. The task must have a due time.
bool DueTaskReminderPolicy::isReplacedLead(const TodoTask& task, DueTaskReminderPhase phase,
                                           bool deadlineReminderEnabled, qint64 now)
{
    return deadlineReminderEnabled && phase == DueTaskReminderPhase::Lead &&
           now >= task.dueAt->toMSecsSinceEpoch();
}

// Rounds to the nearest second, halves away from zero: 1499 ms gives 1, 1500 gives 2 and -1500
// gives -2. Integer division cuts toward zero and the rest keeps the sign, hence the two branches.
qint64 DueTaskReminderPolicy::keySeconds(const QDateTime& dueAt)
{
    const qint64 milliseconds = dueAt.toMSecsSinceEpoch();
    qint64 seconds = milliseconds / 1000;
    const qint64 rest = milliseconds % 1000;
    if (rest >= 500) {
        ++seconds;
    } else if (rest <= -500) {
        --seconds;
    }
    return seconds;
}

// Gives "ID|seconds|lead time|lead" or "ID|seconds|deadline". A new due time makes a new key, so
// the task can be reminded of again; a new lead time does so for the lead alone. The history
// stores these texts, so another format would make past reminders look unseen. The task must have
// a due time.
QString DueTaskReminderPolicy::keyFor(const TodoTask& task, FlightReminderLeadTime leadTime,
                                      DueTaskReminderPhase phase)
{
    QString key;
    key.reserve(80);
    appendUuidText(key, task.id);
    key += QLatin1Char('|') + QString::number(keySeconds(*task.dueAt)) + QLatin1Char('|');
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

std::optional<QUuid> DueTaskReminderPolicy::taskID(QStringView reminderKey)
{
    // Relies on keyFor() putting the identifier first. Empty pieces are skipped, so an empty key
    // or one of bars alone gives nothing.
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
    // Neither the current time nor the history counts here, so past and already shown reminders
    // are listed too.
    for (const auto& trigger : triggers(task, leadTime, deadlineReminderEnabled)) {
        if (trigger) {
            candidates.append(
                {task, instant(trigger->at), keyFor(task, leadTime, trigger->phase), trigger->phase});
        }
    }
    return candidates;
}

// A field decides only when the ones before it are equal: fire time, due time, priority rank,
// phase, then creation time.
bool DueTaskReminderPolicy::reminderSort(const DueTaskReminderCandidate& a, const DueTaskReminderCandidate& b)
{
    if (a.triggerAt != b.triggerAt) {
        return a.triggerAt < b.triggerAt;
    }
    if (a.task.dueAt != b.task.dueAt) {
        // A missing due time counts as the distant future.
        if (!a.task.dueAt || !b.task.dueAt) {
            // Exactly one of the two is missing here, since they differ, so `a` goes first when it
            // is the one with a due time.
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
    const qint64 nowMilliseconds = now.toMSecsSinceEpoch();
    QList<DueTaskReminderCandidate> due;
    for (const TodoTask& task : tasks) {
        for (const auto& trigger : triggers(task, leadTime, deadlineReminderEnabled)) {
            // A trigger at exactly `now` is already due.
            if (!trigger || trigger->at > nowMilliseconds ||
                isReplacedLead(task, trigger->phase, deadlineReminderEnabled, nowMilliseconds)) {
                continue;
            }
            QString key = keyFor(task, leadTime, trigger->phase);
            if (!hasReminded(key)) {
                due.append({task, instant(trigger->at), std::move(key), trigger->phase});
            }
        }
    }
    // The stable sort leaves candidates that tie on every field in the order of `tasks`.
    std::stable_sort(due.begin(), due.end(), reminderSort);
    return due;
}

std::optional<QDateTime> DueTaskReminderPolicy::nextTriggerDate(const QList<TodoTask>& tasks,
                                                                FlightReminderLeadTime leadTime,
                                                                bool deadlineReminderEnabled,
                                                                const QDateTime& now,
                                                                const HasReminded& hasReminded)
{
    const qint64 nowMilliseconds = now.toMSecsSinceEpoch();
    std::optional<qint64> next;
    for (const TodoTask& task : tasks) {
        for (const auto& trigger : triggers(task, leadTime, deadlineReminderEnabled)) {
            if (!trigger || isReplacedLead(task, trigger->phase, deadlineReminderEnabled, nowMilliseconds)) {
                continue;
            }
            // A trigger that has passed but was not shown counts as wanted at once: 09:45 seen at
            // 09:50 becomes 09:50.
            const qint64 at = std::max(trigger->at, nowMilliseconds);
            // The time is compared first, so a key is built and looked up only when it could bring
            // the result forward.
            if ((!next || at < *next) && !hasReminded(keyFor(task, leadTime, trigger->phase))) {
                next = at;
            }
        }
    }
    if (!next) {
        return std::nullopt;
    }
    // The caller's own `now` is handed back as it came, with its time zone, instead of a UTC copy.
    return *next == nowMilliseconds ? now : instant(*next);
}

} // namespace vellomark
