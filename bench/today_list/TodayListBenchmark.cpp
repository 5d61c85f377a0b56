// The Today list with 10,000 tasks: projecting and arranging them for each tab (target under
// 10 ms), showing the task table for them in a scrolling page until it has been painted
// (target under 50 ms), showing the whole Today page for them and redrawing it after one task
// changed (target under 50 ms each). The table paints only the rows in view, so 10,000 tasks
// should cost about what 20 do.
//
//     TodayListBenchmark [--benchmark_repetitions=N ...]
#include "AgentMonitoring/Core/AgentRunStore.h"
#include "Core/Clock.h"
#include "Core/LocalSettingsStore.h"
#include "Core/TaskStore.h"
#include "Core/TelemetryClient.h"
#include "FlightReminders/Core/FlightReminderRequests.h"
#include "FlightReminders/Core/ReminderScheduler.h"
#include "Platform/UserDefaults.h"
#include "Today/Core/TodayListOrdering.h"
#include "Today/Core/TodayTaskListProjection.h"
#include "Today/TaskListTable.h"
#include "Today/TodayListView.h"
#include "UI/LanguageSource.h"
#include "UI/PaintedRowList.h"
#include "UI/VellomarkUi.h"

#include <QApplication>
#include <QScrollArea>
#include <QTemporaryDir>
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
            const TodoTaskSelection active =
                TodayListOrdering::activeTasks(tab, tasks, mode, runs, benchNow());
            const TodoTaskSelection done =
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

// Flights go nowhere.
class SilentPresenter final : public ReminderScheduler {
public:
    QCoro::Task<ReminderScheduleOutcome> scheduleReminder(TodoTask, FlightReminderActions,
                                                          ReminderScheduleOptions) override
    {
        co_return ReminderScheduleOutcome::shown();
    }
    void muteAllReminders(bool) override {}
};

// What the Today page runs on, with `count` tasks in the store.
struct PageServices {
    explicit PageServices(int count)
        : defaults(std::make_shared<UserDefaults>(folder.filePath(QStringLiteral("UserDefaults.json")))),
          settings(defaults), store(tasksOf(count)),
          flights(store, settings, presenter, telemetry, PrivacyLogger(), SystemClock::shared(), {})
    {
    }

    std::unique_ptr<TodayListView> makePage()
    {
        auto page = std::make_unique<TodayListView>(TodayListServices{
            store, runs, settings, telemetry, flights, SystemClock::shared(), {}, {}, {}, language});
        page->resize(1180, 820);
        return page;
    }

    QTemporaryDir folder;
    std::shared_ptr<UserDefaults> defaults;
    LocalSettingsStore settings;
    TaskStore store;
    AgentRunStore runs;
    SilentPresenter presenter;
    LocalTelemetryClient telemetry;
    FlightReminderRequests flights;
    ui::LanguageSource language;
};

void BM_ShowTodayPage(benchmark::State& state)
{
    PageServices services(static_cast<int>(state.range(0)));
    int painted = 0;
    for (auto _ : state) {
        auto page = services.makePage();
        page->show();
        QApplication::processEvents();
        page->repaint();
        painted = page->table()->rowList()->paintedRowCount();
        state.PauseTiming();
        page.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (painted == 0) {
        state.SkipWithError("the page was not painted");
    }
    state.counters["rows_painted"] = painted;
}
BENCHMARK(BM_ShowTodayPage)->Arg(20)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RefreshTodayPageAfterOneChange(benchmark::State& state)
{
    PageServices services(static_cast<int>(state.range(0)));
    auto page = services.makePage();
    page->show();
    QApplication::processEvents();
    const QUuid changed = services.store.tasks()[1].id;
    bool done = false;
    for (auto _ : state) {
        // One store change redraws the page from the whole list.
        if (done) {
            services.store.undoDone(changed);
        } else {
            services.store.complete(changed);
        }
        done = !done;
        QApplication::processEvents();
        page->repaint();
    }
    state.SetLabel("a task completed or reopened, the page redrawn");
}
BENCHMARK(BM_RefreshTodayPageAfterOneChange)->Arg(20)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
