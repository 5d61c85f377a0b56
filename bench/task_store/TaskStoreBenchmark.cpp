// The task store's queries, one change and both exports over 10,000 tasks.
// Target: each query under 5 ms in an optimised build.

#include "Core/TaskDataExporter.h"
#include "Core/TaskStore.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <random>

using namespace vellomark;

namespace {

constexpr int kTaskCount = 10'000;

const QDateTime kNow(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC);

class DiscardingPersistence final : public TaskStorePersistence {
public:
    std::optional<TodoTaskList> load() override { return std::nullopt; }
    void save(const TodoTaskList& tasks) override { benchmark::DoNotOptimize(tasks.size()); }
};

class FixedClock final : public Clock {
public:
    QDateTime now() const override { return kNow; }
    std::unique_ptr<ClockTimer> schedule(std::chrono::milliseconds, std::function<void()>) override
    {
        return {};
    }
};

// A list shaped like a long-used installation: most tasks open (a fifth of them
// overdue, a third undated), a quarter done, some deleted, snoozed or archived.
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
        task.title = QStringLiteral("Task %1, with \"quotes\"").arg(i);
        if (percent(random) < 50) {
            task.detail = QStringLiteral("Detail line one\nline two of task %1").arg(i);
        }
        task.priority = kAllTodoTaskPriorities[std::size_t(percent(random) % 3)];
        if (percent(random) < 66) {
            task.dueAt = kNow.addSecs(offsetSeconds(random));
        }
        task.createdAt = kNow.addSecs(-offsetSeconds(random) - 30 * 86400);
        task.updatedAt = task.createdAt.addSecs(percent(random) * 60);
        const int kind = percent(random);
        task.status = kind < 55   ? TodoTaskStatus::Todo
                      : kind < 62 ? TodoTaskStatus::Doing
                      : kind < 67 ? TodoTaskStatus::Snoozed
                      : kind < 95 ? TodoTaskStatus::Done
                                  : TodoTaskStatus::Archived;
        if (percent(random) < 10) {
            task.deletedAt = task.updatedAt;
        }
        tasks.append(std::move(task));
    }
    return tasks;
}

const TodoTaskList& sharedTasks()
{
    static const TodoTaskList tasks = makeTasks();
    return tasks;
}

FixedClock& fixedClock()
{
    static FixedClock clock;
    return clock;
}

void BM_ActiveTasks(benchmark::State& state)
{
    TaskStore store(sharedTasks(), nullptr, {}, fixedClock());
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.activeTasks(kNow));
    }
}
BENCHMARK(BM_ActiveTasks)->Unit(benchmark::kMillisecond);

void BM_OverdueTasks(benchmark::State& state)
{
    TaskStore store(sharedTasks(), nullptr, {}, fixedClock());
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.overdueTasks(kNow));
    }
}
BENCHMARK(BM_OverdueTasks)->Unit(benchmark::kMillisecond);

void BM_RecentHistoryTasks(benchmark::State& state)
{
    TaskStore store(sharedTasks(), nullptr, {}, fixedClock());
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.recentHistoryTasks());
    }
}
BENCHMARK(BM_RecentHistoryTasks)->Unit(benchmark::kMillisecond);

void BM_Complete(benchmark::State& state)
{
    TaskStore store(sharedTasks(), std::make_shared<DiscardingPersistence>(), {}, fixedClock());
    // The last task, so the lookup walks the whole list.
    const QUuid id = sharedTasks().last().id;
    for (auto _ : state) {
        store.complete(id);
    }
}
BENCHMARK(BM_Complete)->Unit(benchmark::kMillisecond);

void BM_ExportCSV(benchmark::State& state)
{
    const TaskDataExporter exporter;
    for (auto _ : state) {
        benchmark::DoNotOptimize(exporter.exportCSV(sharedTasks()));
    }
}
BENCHMARK(BM_ExportCSV)->Unit(benchmark::kMillisecond);

void BM_ExportMarkdown(benchmark::State& state)
{
    const TaskDataExporter exporter;
    for (auto _ : state) {
        benchmark::DoNotOptimize(exporter.exportMarkdown(sharedTasks(), kNow));
    }
}
BENCHMARK(BM_ExportMarkdown)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
