// The local database with a list of 10,000 tasks: saving after one task changed, a cold
// load (open the file and read the list) and the first save of the whole list.

#include "Core/CoreDataLocalStore.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace vellomark;

namespace {

constexpr int kTaskCount = 10'000;

TodoTaskList makeTasks(int count)
{
    const QDateTime base(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    TodoTaskList tasks;
    tasks.reserve(count);
    for (int i = 0; i < count; ++i) {
        TodoTask task;
        task.id = QUuid::createUuid();
        task.title = QStringLiteral("Task number %1").arg(i);
        task.detail = i % 3 == 0 ? std::optional(QStringLiteral("Some longer description of task %1").arg(i))
                                 : std::nullopt;
        task.priority = static_cast<TodoTaskPriority>(i % 3);
        task.dueAt = i % 2 == 0 ? std::optional(base.addSecs(3600 + i * 60)) : std::nullopt;
        task.sourceQuote = i % 4 == 0 ? std::optional(QStringLiteral("quoted text %1").arg(i)) : std::nullopt;
        task.source = static_cast<TodoTaskSource>(i % 4);
        task.sourceKey = i % 4 == 0 ? std::nullopt : std::optional(QStringLiteral("key-%1").arg(i));
        task.status = i % 5 == 0 ? TodoTaskStatus::Done : TodoTaskStatus::Todo;
        task.createdAt = base.addMSecs(i * 1000LL);
        task.updatedAt = task.createdAt;
        tasks.append(std::move(task));
    }
    return tasks;
}

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<UserDefaults> defaults =
        std::make_shared<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
    QString path = dir.filePath(QStringLiteral("Vellomark.sqlite"));

    std::unique_ptr<CoreDataLocalStore> open() const
    {
        return std::make_unique<CoreDataLocalStore>(path, false, defaults, nullptr, false);
    }
};

void SaveAfterOneTaskChanged(benchmark::State& state)
{
    Fixture fixture;
    auto store = fixture.open();
    TodoTaskList tasks = makeTasks(kTaskCount);
    store->save(tasks);
    int round = 0;
    for (auto _ : state) {
        // The change itself (and the copy of the list it causes) belongs to the task store.
        state.PauseTiming();
        TodoTask& changed = tasks[(round * 7919) % kTaskCount];
        changed.title = QStringLiteral("Changed in round %1").arg(round);
        changed.updatedAt = changed.updatedAt.addSecs(1);
        ++round;
        state.ResumeTiming();
        store->save(tasks);
    }
}
BENCHMARK(SaveAfterOneTaskChanged)->Unit(benchmark::kMillisecond);

void ColdLoad(benchmark::State& state)
{
    Fixture fixture;
    fixture.open()->save(makeTasks(kTaskCount));
    for (auto _ : state) {
        auto store = fixture.open();
        auto tasks = store->load();
        benchmark::DoNotOptimize(tasks);
        if (!tasks || tasks->size() != kTaskCount) {
            state.SkipWithError("the list did not load");
        }
    }
}
BENCHMARK(ColdLoad)->Unit(benchmark::kMillisecond);

void FirstSave(benchmark::State& state)
{
    const TodoTaskList tasks = makeTasks(kTaskCount);
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<Fixture>();
        auto store = fixture->open();
        state.ResumeTiming();
        store->save(tasks);
        state.PauseTiming();
        store.reset();
        fixture.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstSave)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
