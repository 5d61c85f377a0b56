// One calendar refresh over a calendar file of 5,000 events, 200 of them recurring daily
// (read, expanded, turned into candidates and merged).
// Target: under 100 ms in an optimised build.
//
// One refresh of the Today list's import over a calendar file of 1,000 ordinary events
// all of today (the most one file may give for a day): read, merged and turned into tasks saved in the local
// database, with the import memory saved in the settings file.
//
// The list of calendar sources of a settings file with 30,000 to 300,000 added paths (one in
// a hundred repeated): what the GUI thread does with it at a refresh (take the stored list,
// ask whether there is anything to read) and what the reading thread does (each path once).
// Target: linear in the list; 300,000 sources well under a second.

#include "CalendarImport/Core/CalendarImportMemoryStore.h"
#include "CalendarImport/Core/CalendarImportService.h"
#include "CalendarImport/Core/CalendarImportStep.h"
#include "Core/CoreDataLocalStore.h"
#include "Platform/CalendarAccessSettings.h"
#include "Platform/ICalCalendarStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

using namespace vellomark;

namespace {

constexpr int kEventCount = 5'000;
constexpr int kDailyCount = 200;

const QTimeZone kZone{QByteArrayLiteral("Europe/Berlin")};
const QDateTime kNow(QDate(2026, 3, 10), QTime(8, 30), QTimeZone::utc());

class FixedClock final : public Clock {
public:
    QDateTime now() const override { return kNow; }
    std::unique_ptr<ClockTimer> schedule(std::chrono::milliseconds, std::function<void()>) override
    {
        return {};
    }
};

QString stamp(const QDateTime& at)
{
    return at.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// Events spread over a year around today; the daily ones started up to a year ago, a
// third of them in a named zone, some with an excluded day.
QByteArray makeCalendar()
{
    std::mt19937 random(20260310);
    std::uniform_int_distribution<int> dayOffset(-180, 180);
    std::uniform_int_distribution<int> minuteOfDay(0, 24 * 60 - 1);
    std::uniform_int_distribution<int> pastDays(1, 365);
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Vellomark bench//EN\r\n";
    for (int i = 0; i < kEventCount; ++i) {
        const bool daily = i < kDailyCount;
        const QDateTime start = kNow.addDays(daily ? -pastDays(random) : dayOffset(random))
                                    .addSecs(60 * (minuteOfDay(random) - 510));
        text += "BEGIN:VEVENT\r\nUID:bench-" + QByteArray::number(i) + "@vellomark\r\n";
        text += "SUMMARY:Event number " + QByteArray::number(i) + "\r\n";
        if (daily && i % 3 == 0) {
            const QDateTime local = start.toTimeZone(kZone);
            text += "DTSTART;TZID=Europe/Berlin:" +
                    local.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1() + "\r\nDURATION:PT30M\r\n";
        } else {
            text += "DTSTART:" + stamp(start).toLatin1() +
                    "\r\nDTEND:" + stamp(start.addSecs(3600)).toLatin1() + "\r\n";
        }
        if (daily) {
            text += "RRULE:FREQ=DAILY\r\n";
            if (i % 5 == 0) {
                text += "EXDATE:" + stamp(start.addDays(3)).toLatin1() + "\r\n";
            }
        }
        text += "END:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// `count` ordinary events of an hour each, all starting today between 07:00 and 19:00.
QByteArray makeBusyDay(int count)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Vellomark bench//EN\r\n";
    const QDateTime first(kNow.date(), QTime(6, 0), QTimeZone::utc());
    for (int i = 0; i < count; ++i) {
        const QDateTime start = first.addSecs(60 * (i % (12 * 60)));
        text += "BEGIN:VEVENT\r\nUID:busy-" + QByteArray::number(i) + "@vellomark\r\n";
        text += "SUMMARY:Meeting number " + QByteArray::number(i) + "\r\n";
        text += "DTSTART:" + stamp(start).toLatin1() + "\r\nDTEND:" + stamp(start.addSecs(3600)).toLatin1() +
                "\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// A private home holding one desktop calendar file, with both kinds of access given.
class CalendarHome {
public:
    explicit CalendarHome(const QByteArray& calendar)
    {
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home_.path() + QStringLiteral("/.local/share")).toUtf8());
        const QString folder = home_.path() + QStringLiteral("/.local/share/evolution/calendar/system");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/calendar.ics"));
        written_ = file.open(QIODevice::WriteOnly) && file.write(calendar) == calendar.size();
        file.close();
        defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
        CalendarAccessSettings settings(defaults);
        settings.setAllowed(CalendarEntityType::Event, true);
        settings.setAllowed(CalendarEntityType::Reminder, true);
    }

    bool written() const { return written_; }

    std::shared_ptr<UserDefaults> defaults;

private:
    QTemporaryDir home_;
    bool written_ = false;
};

// Runs `task` to its end on the GUI thread's event loop.
void runToEnd(QCoro::Task<void> task)
{
    bool done = false;
    QEventLoop loop;
    auto run = [&]() -> QCoro::Task<void> {
        co_await std::move(task);
        done = true;
        loop.quit();
    };
    auto running = run();
    if (!done) {
        loop.exec();
    }
}

void BM_CalendarRefresh(benchmark::State& state)
{
    CalendarHome home(makeCalendar());
    if (!home.written()) {
        state.SkipWithError("cannot write the calendar file");
        return;
    }
    ICalCalendarStore store(home.defaults, kZone);
    CalendarImportMemoryStore memory(home.defaults);
    FixedClock clock;
    CalendarImportService service(store, memory, kZone, clock);

    qsizetype candidates = 0;
    for (auto _ : state) {
        runToEnd([&]() -> QCoro::Task<void> {
            auto refresh = service.refresh(CalendarImportRefreshReason::Automatic);
            co_await std::move(refresh);
        }());
        candidates = service.candidates().size();
    }
    state.counters["candidates"] = static_cast<double>(candidates);
}
BENCHMARK(BM_CalendarRefresh)->Unit(benchmark::kMillisecond);

// The first refresh of a day with 1,000 events: every item is new and is imported.
void BM_CalendarImportOfBusyDay(benchmark::State& state)
{
    const QByteArray calendar = makeBusyDay(1'000);
    qsizetype imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto home = std::make_unique<CalendarHome>(calendar);
        if (!home->written()) {
            state.SkipWithError("cannot write the calendar file");
            return;
        }
        FixedClock clock;
        auto database = std::make_shared<CoreDataLocalStore>(QString(), false, home->defaults);
        TaskStore tasks({}, database, {}, clock);
        LocalTelemetryClient telemetry;
        ICalCalendarStore store(home->defaults, kZone);
        CalendarImportMemoryStore memory(home->defaults);
        CalendarImportService service(store, memory, kZone, clock);
        CalendarImportStep step(service, memory, tasks, telemetry, clock, {});
        state.ResumeTiming();

        runToEnd(step.refreshCalendarImports(CalendarImportRefreshReason::Automatic, false, std::nullopt));

        state.PauseTiming();
        imported = tasks.tasks().size();
        state.ResumeTiming();
    }
    state.counters["imported"] = static_cast<double>(imported);
}
BENCHMARK(BM_CalendarImportOfBusyDay)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CalendarSourcesOfSettings(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const auto count = static_cast<int>(state.range(0));
    QJsonArray stored;
    for (int i = 0; i < count; ++i) {
        stored.append(QStringLiteral("/home/ann/calendars/%1.ics").arg(i % 100 == 99 ? i - 1 : i));
    }
    auto defaults = std::make_shared<UserDefaults>(home.filePath(QStringLiteral("settings.json")));
    defaults->setValue(CalendarAccessSettings::kAddedSourcesKey, stored);
    ICalCalendarStore store(defaults, kZone);
    qsizetype paths = 0;
    for (auto _ : state) {
        const QJsonValue taken = CalendarAccessSettings(defaults).storedSources();
        benchmark::DoNotOptimize(store.hasSource());
        paths = ICalCalendarStore::sourcePathsWith(taken).size();
    }
    state.counters["paths"] = static_cast<double>(paths);
    state.SetComplexityN(count);
}
BENCHMARK(BM_CalendarSourcesOfSettings)
    ->Arg(30'000)
    ->Arg(100'000)
    ->Arg(300'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
