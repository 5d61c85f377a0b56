// Cold start of Vellomark under a private X server: the time from starting the process
// to the main window's first paint, next to a minimal Qt window program measured the same
// way in the same run, with a task list of --tasks tasks in the application's storage;
// the moments of the start-up that the first paint waited for, as the application reports
// them; and the application's resident memory after --idle-ms of idling, with that task
// list and with an empty one. Both programs get a session bus of their own, as on a
// desktop (without one, the first client of the display would start a bus of its own
// through dbus-launch, a cost no user sees).
//
//     app_startup_bench [--runs N] [--tasks N] [--idle-ms N]
#include "Core/CoreDataLocalStore.h"
#include "Core/TodoTask.h"
#include "Platform/UserDefaults.h"
#include "support/ProcessStatus.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace {

using namespace vellomark;

struct Options {
    int runs = 10;
    int tasks = 10000;
    int idleMs = 2000;
};

struct Sample {
    double firstPaintMs = 0;
    std::optional<double> residentMb;
    // The application's start-up moments, in milliseconds since its main() began.
    std::vector<std::pair<QString, double>> moments;
};

Options parse(const QStringList& arguments)
{
    Options options;
    for (int index = 1; index + 1 < arguments.size(); index += 2) {
        const QString& name = arguments[index];
        const int value = arguments[index + 1].toInt();
        if (name == QLatin1String("--runs")) {
            options.runs = std::max(1, value);
        } else if (name == QLatin1String("--tasks")) {
            options.tasks = std::max(0, value);
        } else if (name == QLatin1String("--idle-ms")) {
            options.idleMs = std::max(0, value);
        }
    }
    return options;
}

TodoTaskList makeTasks(int count)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    TodoTaskList tasks;
    tasks.reserve(count);
    for (int index = 0; index < count; ++index) {
        TodoTask task;
        task.id = QUuid::createUuid();
        task.title = QStringLiteral("Task %1 from the benchmark").arg(index);
        task.priority = kAllTodoTaskPriorities[static_cast<size_t>(index) % kAllTodoTaskPriorities.size()];
        task.status = index % 4 == 0 ? TodoTaskStatus::Done : TodoTaskStatus::Todo;
        if (index % 3 == 0) {
            task.dueAt = now.addSecs(3600LL * (index % 200) - 7200);
        }
        task.createdAt = now.addSecs(-index);
        task.updatedAt = task.createdAt;
        tasks.append(task);
    }
    return tasks;
}

// A saved list of `count` tasks; an empty one is a saved empty list (not a first start,
// which would bring the sample tasks).
void seedStorage(int count)
{
    CoreDataLocalStore database(QString(), false,
                                std::make_shared<UserDefaults>(UserDefaults::standardFilePath()));
    database.save(makeTasks(count));
}

// Starts `program`, waits for "first-paint" on its standard output (taking the
// "startup <moment> <ms>" lines before it), optionally idles and reads its resident
// memory, then ends it with SIGTERM.
std::optional<Sample> measure(const QProcessEnvironment& environment, const QString& program,
                              const QStringList& arguments, std::optional<int> idleMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    QByteArray output;
    while (!output.contains("first-paint\n")) {
        if (!process.waitForReadyRead(test::kGenerousWaitMs)) {
            std::fprintf(stderr, "%s did not report its first paint\n", qPrintable(program));
            process.kill();
            process.waitForFinished(test::kGenerousWaitMs);
            return std::nullopt;
        }
        output += process.readAllStandardOutput();
    }
    Sample sample;
    sample.firstPaintMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 3 && fields.front() == "startup") {
            sample.moments.emplace_back(QString::fromUtf8(fields.mid(1, fields.size() - 2).join(' ')),
                                        fields.back().toDouble());
        }
    }
    if (idleMs) {
        QThread::msleep(static_cast<unsigned long>(*idleMs));
        sample.residentMb = test::residentMegabytes(process.processId());
    }
    process.terminate();
    if (!process.waitForFinished(test::kGenerousWaitMs)) {
        process.kill();
        process.waitForFinished(test::kGenerousWaitMs);
    }
    return sample;
}

// A private session bus for the programs measured; ended with the object.
class SessionBus {
public:
    SessionBus()
    {
        daemon_.setProcessChannelMode(QProcess::SeparateChannels);
        daemon_.setStandardErrorFile(QProcess::nullDevice());
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address")});
        if (daemon_.waitForStarted(test::kGenerousWaitMs)) {
            while (!address_.contains('\n') && daemon_.waitForReadyRead(test::kGenerousWaitMs)) {
                address_ += daemon_.readAllStandardOutput();
            }
        }
        address_ = address_.trimmed();
    }
    ~SessionBus()
    {
        daemon_.terminate();
        if (!daemon_.waitForFinished(test::kGenerousWaitMs)) {
            daemon_.kill();
            daemon_.waitForFinished(test::kGenerousWaitMs);
        }
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // `environment` with this bus as the session bus, or as it was when none started.
    QProcessEnvironment environment(QProcessEnvironment environment) const
    {
        if (!address_.isEmpty()) {
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address_));
        }
        return environment;
    }

private:
    QProcess daemon_;
    QByteArray address_;
};

double median(std::vector<double> values)
{
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Figures {
    std::vector<double> minimalTimes;
    std::vector<double> appTimes;
    std::vector<double> resident;
    // Each moment's times, in the order the moments first came.
    std::vector<std::pair<QString, std::vector<double>>> moments;
};

// `runs` starts of the minimal window and of the application, alternating, over the
// storage of the current HOME.
std::optional<Figures> measureRuns(const QProcessEnvironment& environment, const Options& options,
                                   const char* label)
{
    const QString app = QStringLiteral(VELLOMARK_APP_PATH);
    const QString minimal = QStringLiteral(MINIMAL_WINDOW_PATH);
    const QStringList appArguments{QStringLiteral("--report-first-paint")};
    // One unmeasured start of each fills the font cache of the temporary HOME.
    if (!measure(environment, minimal, {}, std::nullopt) ||
        !measure(environment, app, appArguments, std::nullopt)) {
        return std::nullopt;
    }
    Figures figures;
    for (int run = 0; run < options.runs; ++run) {
        const auto minimalSample = measure(environment, minimal, {}, std::nullopt);
        const auto appSample = measure(environment, app, appArguments, options.idleMs);
        if (!minimalSample || !appSample) {
            return std::nullopt;
        }
        figures.minimalTimes.push_back(minimalSample->firstPaintMs);
        figures.appTimes.push_back(appSample->firstPaintMs);
        if (appSample->residentMb) {
            figures.resident.push_back(*appSample->residentMb);
        }
        for (const auto& [name, milliseconds] : appSample->moments) {
            auto found = std::find_if(figures.moments.begin(), figures.moments.end(),
                                      [&name](const auto& moment) { return moment.first == name; });
            if (found == figures.moments.end()) {
                figures.moments.emplace_back(name, std::vector<double>{});
                found = std::prev(figures.moments.end());
            }
            found->second.push_back(milliseconds);
        }
        std::printf("{\"list\": \"%s\", \"run\": %d, \"minimal_first_paint_ms\": %.1f, "
                    "\"vellomark_first_paint_ms\": %.1f, \"vellomark_idle_rss_mb\": %.1f}\n",
                    label, run, minimalSample->firstPaintMs, appSample->firstPaintMs,
                    appSample->residentMb.value_or(-1));
    }
    return figures;
}

void printFigures(const Figures& figures, const char* label)
{
    const double minimalMedian = median(figures.minimalTimes);
    const double appMedian = median(figures.appTimes);
    const double maxResident =
        figures.resident.empty() ? -1 : *std::max_element(figures.resident.begin(), figures.resident.end());
    std::printf("  %s:\n", label);
    std::printf("    minimal window first paint: median %.1f ms\n", minimalMedian);
    std::printf("    Vellomark first paint:      median %.1f ms (%.2fx the minimal window; target <= 2x)\n",
                appMedian, appMedian / minimalMedian);
    std::printf("    Vellomark idle RSS:         median %.1f MB, max %.1f MB (target < 80 MB)\n",
                median(figures.resident), maxResident);
    if (figures.moments.empty()) {
        return;
    }
    // The application counts from its main(); what comes before (loading the program and
    // its libraries) is the rest of the process's time to the first paint.
    std::printf("    what the first paint waited for (median ms since main() began):\n");
    double previous = 0;
    for (const auto& [name, times] : figures.moments) {
        const double at = median(times);
        std::printf("      %-28s %7.1f  (+%.1f)\n", qPrintable(name), at, at - previous);
        previous = at;
    }
    std::printf("      %-28s %7.1f\n", "process start to main()", appMedian - previous);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const Options options = parse(QCoreApplication::arguments());

    test::XvfbSession xvfb;
    if (!xvfb.isRunning()) {
        std::fprintf(stderr, "app_startup: no X server: %s\n", qPrintable(xvfb.error()));
        return 1;
    }
    const SessionBus bus;
    // Each list in a home of its own, which the programs started get as theirs.
    auto measureList = [&](int tasks, const char* label) {
        test::ScopedHome home;
        seedStorage(tasks);
        return measureRuns(bus.environment(xvfb.environment(QProcessEnvironment::systemEnvironment())),
                           options, label);
    };
    const std::optional<Figures> withTasks = measureList(options.tasks, "tasks");
    const std::optional<Figures> empty = measureList(0, "empty");
    if (!withTasks || !empty) {
        return 1;
    }
    std::printf("app_startup: runs=%d tasks=%d idle_ms=%d\n", options.runs, options.tasks, options.idleMs);
    printFigures(*withTasks, qPrintable(QStringLiteral("%1 tasks").arg(options.tasks)));
    printFigures(*empty, "empty task list");
    return 0;
}
