// The real application with a generated calendar in the desktop's calendars, under a private
// X server: --events events that repeat every second from today (with the defaults, 49,000
// events in about 15 MB: within every limit of a file, and 1,176,000 occurrences today if
// nothing bounded them). Reports, for the start that reads it:
// - the longest wait of the main window for an answer to a window manager's ping
//   (_NET_WM_PING, answered on the GUI thread): about the longest step the GUI thread took
//   from the first paint to a few seconds after the calendar refresh ended;
// - the application's peak resident memory (VmHWM) and its resident memory a few seconds after
//   the refresh, next to a start with an ordinary calendar alone;
// - the time from SIGTERM to the end of the process, after the refresh and while the
//   generated calendar is being read.
// Targets in an optimised build: peak under 400 MB, no step over 100 ms, resident memory
// after the refresh within 20 MB of the ordinary start's.
//
//     calendar_import_app_bench [--events N] [--settle-ms N]   (defaults: 49,000, 3,000)
#include "support/GeneratedCalendars.h"
#include "support/TestEnvironment.h"
#include "support/WindowPing.h"
#include "support/XvfbSession.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

using namespace vellomark;

struct Options {
    int events;
    int settleMs;
};

Options parse(const QCoreApplication& application)
{
    QCommandLineParser parser;
    const QCommandLineOption events(QStringLiteral("events"),
                                    QStringLiteral("Events of the generated calendar."), QStringLiteral("N"),
                                    QStringLiteral("49000"));
    const QCommandLineOption settle(QStringLiteral("settle-ms"),
                                    QStringLiteral("Idle time after the refresh before memory is read."),
                                    QStringLiteral("N"), QStringLiteral("3000"));
    parser.addOptions({events, settle});
    parser.process(application);
    return {std::max(1, parser.value(events).toInt()), std::max(0, parser.value(settle).toInt())};
}

// A figure of /proc/<pid>/status in megabytes ("VmRSS", "VmHWM"), or nothing.
std::optional<double> statusMegabytes(qint64 pid, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':')) {
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return std::nullopt;
}

struct Sample {
    double refreshMs = 0;
    double longestStepMs = 0;
    int pings = 0;
    double peakMb = 0;
    double residentMb = 0;
    double quitMs = 0;
};

// One start of the application over the calendars of the current HOME. With `quitWhileReading`
// it is ended as soon as its calendar refresh starts reading; otherwise once the refresh has
// ended and the process has idled for the settle time. With `expectSkip`, the log must say
// that a calendar was skipped for its number of occurrences. Nothing when a step failed.
std::optional<Sample> measure(const test::XvfbSession& xvfb, const Options& options, bool quitWhileReading,
                              bool expectSkip, const char* label)
{
    QProcess app;
    app.setProcessEnvironment(xvfb.environment(QProcessEnvironment::systemEnvironment()));
    QByteArray log;
    QByteArray output;
    QObject::connect(&app, &QProcess::readyReadStandardError, [&] { log += app.readAllStandardError(); });
    QObject::connect(&app, &QProcess::readyReadStandardOutput,
                     [&] { output += app.readAllStandardOutput(); });
    const auto fail = [&](const char* what) -> std::optional<Sample> {
        log += app.readAllStandardError();
        std::fprintf(stderr, "calendar_import_app: %s: %s\n%s\n", label, what, log.right(4000).constData());
        app.kill();
        app.waitForFinished(test::kGenerousWaitMs);
        return std::nullopt;
    };
    const auto waitFor = [&](const std::function<bool()>& condition) {
        return test::waitUntil([&] { return condition() || app.state() == QProcess::NotRunning; }) &&
               condition();
    };
    QElapsedTimer sinceStart;
    sinceStart.start();
    app.start(QStringLiteral(VELLOMARK_APP_PATH),
              {QStringLiteral("--log-to-stderr"), QStringLiteral("--report-first-paint")});
    if (!app.waitForStarted(test::kGenerousWaitMs)) {
        return fail("the application did not start");
    }
    Sample sample;
    if (quitWhileReading) {
        if (!waitFor([&] { return log.contains("calendar_import_access_checked"); })) {
            return fail("the calendar refresh did not start");
        }
    } else {
        if (!waitFor([&] { return output.contains("first-paint\n"); })) {
            return fail("the main window was not drawn");
        }
        QByteArray found;
        if (!waitFor([&] {
                xvfb.run(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QStringLiteral("^Vellomark$")},
                         &found);
                return !found.trimmed().isEmpty();
            })) {
            return fail("the main window is not visible");
        }
        test::WindowPinger pinger(xvfb.display(), found.trimmed().split('\n').value(0).toUInt());
        if (!pinger.isConnected()) {
            return fail("cannot ping the main window");
        }
        if (!waitFor([&] { return log.contains("calendar_import_refresh_completed"); })) {
            return fail("the calendar refresh did not end");
        }
        sample.refreshMs = static_cast<double>(sinceStart.nsecsElapsed()) / 1e6;
        test::waitUntil([] { return false; }, options.settleMs);
        sample.residentMb = statusMegabytes(app.processId(), "VmRSS").value_or(-1);
        sample.peakMb = statusMegabytes(app.processId(), "VmHWM").value_or(-1);
        sample.longestStepMs = pinger.longestMs();
        sample.pings = pinger.answered();
        if (pinger.unanswered() > 0) {
            return fail("the main window stopped answering");
        }
    }
    QElapsedTimer quit;
    quit.start();
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    if (!app.waitForFinished(test::kGenerousWaitMs)) {
        return fail("the application did not end");
    }
    sample.quitMs = static_cast<double>(quit.nsecsElapsed()) / 1e6;
    log += app.readAllStandardError();
    if (app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0) {
        return fail("the application did not end cleanly");
    }
    if (expectSkip && !log.contains("reason=too_many_occurrences")) {
        std::fprintf(stderr,
                     "calendar_import_app: %s: the generated calendar was not skipped for its "
                     "occurrences\n%s\n",
                     label, log.right(4000).constData());
        return std::nullopt;
    }
    return sample;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // The programs it starts find no session bus rather than start one of their own.
    const QTemporaryDir busless;
    test::withoutSessionBusUnlessGiven(busless.path());
    const Options options = parse(application);
    test::XvfbSession xvfb;
    if (!xvfb.isRunning()) {
        std::fprintf(stderr, "calendar_import_app: no X server: %s\n", qPrintable(xvfb.error()));
        return 1;
    }
    test::ScopedHome home;
    test::allowCalendarsWithoutQuestions();
    // An ordinary day beside it, read at both starts.
    const QDateTime morning(QDate::currentDate(), QTime(9, 0));
    if (test::placeDesktopCalendar(
            QStringLiteral("personal"),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" +
                test::calendarEvent("standup", QStringLiteral("Standup"), morning) +
                test::calendarEvent("review", QStringLiteral("Review"), morning.addSecs(6 * 3600)) +
                "END:VCALENDAR\r\n")
            .isEmpty()) {
        std::fprintf(stderr, "calendar_import_app: cannot write the calendars\n");
        return 1;
    }
    const std::optional<Sample> ordinary = measure(xvfb, options, false, false, "ordinary");
    const QDateTime noon(QDate::currentDate(), QTime(12, 0));
    const QByteArray generated = test::secondlyCalendar(options.events, noon);
    const QString generatedPath = test::placeDesktopCalendar(QStringLiteral("generated"), generated);
    if (!ordinary || generatedPath.isEmpty()) {
        return 1;
    }
    const std::optional<Sample> heavy = measure(xvfb, options, false, true, "generated");
    const std::optional<Sample> quitting = measure(xvfb, options, true, false, "quit while reading");
    if (!heavy || !quitting) {
        return 1;
    }
    // The most that reaches the GUI thread: two files just within a file's bound (41 events
    // of 24 occurrences, 984 items each), together within a refresh's.
    QFile::remove(generatedPath);
    for (const QString& name : {QStringLiteral("bounds-a"), QStringLiteral("bounds-b")}) {
        if (test::placeDesktopCalendar(name, test::secondlyCalendar(41, noon)).isEmpty()) {
            return 1;
        }
    }
    const std::optional<Sample> bounds = measure(xvfb, options, false, false, "at the bounds");
    if (!bounds) {
        return 1;
    }
    std::printf(
        "{\"events\": %d, \"file_mb\": %.1f, \"ordinary_rss_mb\": %.1f, \"ordinary_peak_mb\": %.1f, "
        "\"ordinary_longest_step_ms\": %.1f, \"generated_rss_mb\": %.1f, \"generated_peak_mb\": %.1f, "
        "\"generated_longest_step_ms\": %.1f, \"pings\": %d, \"refresh_ended_ms\": %.1f, "
        "\"quit_ms\": %.1f, \"quit_while_reading_ms\": %.1f, \"bounds_longest_step_ms\": %.1f, "
        "\"bounds_peak_mb\": %.1f}\n",
        options.events, static_cast<double>(generated.size()) / 1e6, ordinary->residentMb, ordinary->peakMb,
        ordinary->longestStepMs, heavy->residentMb, heavy->peakMb, heavy->longestStepMs, heavy->pings,
        heavy->refreshMs, heavy->quitMs, quitting->quitMs, bounds->longestStepMs, bounds->peakMb);
    std::printf("calendar_import_app: %d generated events (%.1f MB)\n", options.events,
                static_cast<double>(generated.size()) / 1e6);
    std::printf("  peak resident memory:            %7.1f MB (target < 400 MB; ordinary start %.1f MB)\n",
                heavy->peakMb, ordinary->peakMb);
    std::printf("  longest GUI-thread step:         %7.1f ms (target <= 100 ms; ordinary start %.1f ms)\n",
                heavy->longestStepMs, ordinary->longestStepMs);
    std::printf("  resident memory after refresh:   %7.1f MB (%+.1f MB from the ordinary start's %.1f MB; "
                "target within 20 MB)\n",
                heavy->residentMb, heavy->residentMb - ordinary->residentMb, ordinary->residentMb);
    std::printf("  SIGTERM to end, after / while reading: %.1f / %.1f ms\n", heavy->quitMs, quitting->quitMs);
    std::printf("  at the bounds (1,968 occurrences taken): longest GUI-thread step %.1f ms, peak %.1f MB, "
                "after the refresh %.1f MB\n",
                bounds->longestStepMs, bounds->peakMb, bounds->residentMb);
    return 0;
}
