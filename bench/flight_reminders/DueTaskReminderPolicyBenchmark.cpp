// One evaluation of the due-task reminder policy over 10,000 tasks: the reminders due
// now, and the next trigger time when none is. Target: under 5 ms in an optimised build.

#include "FlightReminders/Core/DueTaskReminderPolicy.h"

#include <QHash>

#include <benchmark/benchmark.h>

#include <random>

using namespace vellomark;

namespace {

constexpr int kTaskCount = 10'000;

const QDateTime kNow(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC);

// A long-used installation: two thirds of the tasks dated within two weeks either side
// of now, most open, a quarter done, some deleted.
TodoTaskList makeTasks()
{
    std::mt19937 random(20260301);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<qint64> offsetSeconds(-14 * 86400, 14 * 86400);
    TodoTaskList tasks;
    tasks.reserve(kTaskCount);
    for (int i = 0; i < kTaskCount; ++i) {
        TodoTask task;
        task.id = QUuid::createUuid();
        task.title = QStringLiteral("Task %1").arg(i);
        task.priority = kAllTodoTaskPriorities[std::size_t(percent(random) % 3)];
        if (percent(random) < 66) {
            task.dueAt = kNow.addSecs(offsetSeconds(random));
        }
        task.createdAt = kNow.addSecs(-30 * 86400 + offsetSeconds(random));
        task.updatedAt = task.createdAt.addSecs(percent(random) * 60);
        const int kind = percent(random);
        task.status = kind < 60   ? TodoTaskStatus::Todo
                      : kind < 67 ? TodoTaskStatus::Doing
                      : kind < 72 ? TodoTaskStatus::Snoozed
                      : kind < 97 ? TodoTaskStatus::Done
                                  : TodoTaskStatus::Archived;
        if (percent(random) < 4) {
            task.deletedAt = task.updatedAt;
        }
        tasks.append(task);
    }
    return tasks;
}

// Half of the reminders already due are in the history.
QHash<QString, QDateTime> makeHistory(const TodoTaskList& tasks)
{
    QHash<QString, QDateTime> history;
    bool take = false;
    for (const auto& candidate : DueTaskReminderPolicy::dueCandidates(
             tasks, FlightReminderLeadTime::OneHour, true, kNow, [](const QString&) { return false; })) {
        if ((take = !take)) {
            history.insert(candidate.reminderKey, kNow);
        }
    }
    return history;
}

void BM_DueCandidates(benchmark::State& state)
{
    const TodoTaskList tasks = makeTasks();
    const QHash<QString, QDateTime> history = makeHistory(tasks);
    const auto reminded = [&](const QString& key) { return history.contains(key); };
    for (auto _ : state) {
        auto due = DueTaskReminderPolicy::dueCandidates(tasks, FlightReminderLeadTime::OneHour, true, kNow,
                                                        reminded);
        benchmark::DoNotOptimize(due);
    }
    state.counters["history_entries"] = double(history.size());
}
BENCHMARK(BM_DueCandidates)->Unit(benchmark::kMillisecond);

void BM_NextTriggerDate(benchmark::State& state)
{
    const TodoTaskList tasks = makeTasks();
    const QHash<QString, QDateTime> history = makeHistory(tasks);
    const auto reminded = [&](const QString& key) { return history.contains(key); };
    for (auto _ : state) {
        auto next = DueTaskReminderPolicy::nextTriggerDate(tasks, FlightReminderLeadTime::OneHour, true, kNow,
                                                           reminded);
        benchmark::DoNotOptimize(next);
    }
}
BENCHMARK(BM_NextTriggerDate)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
