// One calendar refresh over a calendar file of 5,000 events, 200 of them recurring daily
// (read, expanded, turned into candidates and merged).
// Target: under 100 ms in an optimised build.

#include "CalendarImport/CalendarImportMemoryStore.h"
#include "CalendarImport/CalendarImportService.h"
#include "Platform/CalendarAccessSettings.h"
#include "Platform/ICalCalendarStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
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

void BM_CalendarRefresh(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    const QString folder = home.path() + QStringLiteral("/.local/share/evolution/calendar/system");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/calendar.ics"));
    if (!file.open(QIODevice::WriteOnly) || file.write(makeCalendar()) < 0) {
        state.SkipWithError("cannot write the calendar file");
        return;
    }
    file.close();

    auto defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    CalendarAccessSettings settings(defaults);
    settings.setAllowed(CalendarEntityType::Event, true);
    settings.setAllowed(CalendarEntityType::Reminder, true);
    ICalCalendarStore store(defaults, kZone);
    CalendarImportMemoryStore memory(defaults);
    FixedClock clock;
    CalendarImportService service(store, memory, kZone, clock);

    qsizetype candidates = 0;
    for (auto _ : state) {
        bool done = false;
        QEventLoop loop;
        auto run = [&]() -> QCoro::Task<void> {
            auto refresh = service.refresh(CalendarImportRefreshReason::Automatic);
            co_await std::move(refresh);
            done = true;
            loop.quit();
        };
        auto running = run();
        if (!done) {
            loop.exec();
        }
        candidates = service.candidates().size();
    }
    state.counters["candidates"] = static_cast<double>(candidates);
}
BENCHMARK(BM_CalendarRefresh)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
