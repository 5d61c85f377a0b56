// The Today list with 10,000 tasks: projecting and arranging them for each tab (target under
// 10 ms), and showing the task table for them in a scrolling page until it has been painted
// (target under 50 ms). The table paints only the rows in view, so 10,000 tasks should cost
// about what 20 do.
//
//     TodayListBenchmark [--benchmark_repetitions=N ...]
#include "AgentMonitoring/AgentRunStore.h"
#include "Core/Clock.h"
#include "Today/TaskListTable.h"
#include "Today/TodayListOrdering.h"
#include "Today/TodayTaskListProjection.h"
#include "UI/LanguageSource.h"
#include "UI/PaintedRowList.h"
#include "UI/VellomarkUi.h"

#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

using namespace vellomark;

const QDateTime& benchNow()
{
    static const QDateTime now = QDateTime::currentDateTimeUtc();
    return now;
}

TodoTaskList tasksOf(int count)
{
    TodoTaskList tasks;
    tasks.reserve(count);
    for (int i = 0; i < count; ++i) {
        TodoTask task;
        task.id = QUuid::createUuid();
        task.title = QStringLiteral("Follow up on item %1 from the weekly review").arg(i + 1);
        task.priority = kAllTodoTaskPriorities[static_cast<std::size_t>(i) % 3];
        task.source = kAllTodoTaskSources[static_cast<std::size_t>(i) % 4];
        task.status = i % 7 == 0 ? TodoTaskStatus::Done
                                 : (i % 11 == 0 ? TodoTaskStatus::Snoozed : TodoTaskStatus::Todo);
        task.createdAt = benchNow().addSecs(-60LL * (count - i));
        task.updatedAt = benchNow().addSecs(-97LL * i);
        if (i % 3 != 0) {
            task.dueAt = benchNow().addSecs(3600LL * ((i * 37) % 200 - 50));
        }
        tasks.append(task);
    }
    return tasks;
}

void BM_ProjectEveryTab(benchmark::State& state)
{
    const TodoTaskList tasks = tasksOf(static_cast<int>(state.range(0)));
    const auto mode = static_cast<DefaultTodaySortMode>(state.range(1));
    QList<AgentRun> runs;
    for (int i = 3; i < tasks.size(); i += 40) {
        AgentRun run;
        run.taskID = tasks[i].id;
        runs.append(run);
    }
    qsizetype shown = 0;
    for (auto _ : state) {
        for (const TaskSourceTab tab : kAllTaskSourceTabs) {
            const TodoTaskList active = TodayListOrdering::activeTasks(tab, tasks, mode, runs, benchNow());
            const TodoTaskList done =
                TodayTaskListProjection::recentCompletedTasks(tasks, sourceFilter(tab), benchNow());
            shown += active.size() + done.size();
        }
        benchmark::DoNotOptimize(shown);
    }
    state.SetLabel("all five tabs, active and recently completed");
}
BENCHMARK(BM_ProjectEveryTab)
    ->Args({10000, static_cast<int>(DefaultTodaySortMode::Priority)})
    ->Args({10000, static_cast<int>(DefaultTodaySortMode::Due)})
    ->Args({10000, static_cast<int>(DefaultTodaySortMode::Created)})
    ->Unit(benchmark::kMillisecond);

void BM_ShowTable(benchmark::State& state)
{
    const TodoTaskList tasks = TodayListOrdering::arranged(
        TodayTaskListProjection::activeTasks(tasksOf(static_cast<int>(state.range(0))), std::nullopt),
        DefaultTodaySortMode::Priority, benchNow());
    AgentRunStore runs;
    ui::LanguageSource language;
    QScrollArea page;
    page.setWidgetResizable(true);
    page.resize(1180, 820);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* table = new TaskListTable(runs, language, SystemClock::shared(), {}, content);
    table->setTitle([](const AppCopy& copy) { return copy.taskListTitle(copy.pick("All", "全部")); });
    column->addWidget(table);
    column->addStretch(1);
    page.setWidget(content);
    page.show();
    QApplication::processEvents();

    int painted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        table->setTasks({});
        QApplication::processEvents();
        page.repaint();
        state.ResumeTiming();
        table->setTasks(tasks);
        table->setNow(benchNow());
        QApplication::processEvents();
        page.repaint();
        painted = table->rowList()->paintedRowCount();
    }
    if (painted == 0) {
        state.SkipWithError("the table was not painted");
    }
    state.counters["rows_painted"] = painted;
}
BENCHMARK(BM_ShowTable)->Arg(20)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
