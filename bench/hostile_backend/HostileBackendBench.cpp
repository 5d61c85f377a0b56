// The real application against the fake friend-reminder backend in each of its hostile
// modes, signed in as Alice, under a private X server, D-Bus session and keyring: for
// --seconds after its first paint, the CPU time it spent and how its resident memory grew;
// then the time from SIGTERM to the end of the process; and what the fake backend managed
// to send on each connection before the application dropped it. "rest" is the same run
// against a backend that behaves, the figure to compare the quit with.
//
//     hostile_backend_bench [--seconds N] [--modes rest,huge-header,huge-body,endless-chunked,slow]
//                           [--app PATH]
#include "support/ProcessStatus.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

namespace {

using namespace vellomark;

struct Options {
    int seconds = 60;
    QStringList modes{QStringLiteral("rest"), QStringLiteral("huge-header"), QStringLiteral("huge-body"),
                      QStringLiteral("endless-chunked"), QStringLiteral("slow")};
    QString app = QStringLiteral(VELLOMARK_APP_PATH);
};

Options parse(const QStringList& arguments)
{
    Options options;
    for (int index = 1; index + 1 < arguments.size(); index += 2) {
        const QString& name = arguments[index];
        const QString& value = arguments[index + 1];
        if (name == QLatin1String("--seconds")) {
            options.seconds = std::max(1, value.toInt());
        } else if (name == QLatin1String("--modes")) {
            options.modes = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (name == QLatin1String("--app")) {
            options.app = value;
        }
    }
    return options;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(test::kGenerousWaitMs)) {
        process.kill();
        process.waitForFinished(test::kGenerousWaitMs);
    }
}

// Reads `process`'s standard output until a line starting with `prefix` came; returns the
// line's rest.
std::optional<QByteArray> waitForLine(QProcess& process, QByteArray& output, const QByteArray& prefix)
{
    while (true) {
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith(prefix)) {
                return line.mid(prefix.size()).trimmed();
            }
        }
        if (!process.waitForReadyRead(test::kGenerousWaitMs)) {
            return std::nullopt;
        }
        output += process.readAllStandardOutput();
    }
}

struct Figures {
    double cpuSeconds = 0;
    double residentGrowthMb = 0;
    double peakGrowthMb = 0;
    double quitSeconds = 0;
    int requests = 0;
    int droppedByClient = 0;
    qint64 mostBytesOnAConnection = 0;
};

std::optional<Figures> run(const Options& options, const QString& mode, const test::XvfbSession& xvfb)
{
    const test::ScopedHome home;
    const quint16 port = freePort();

    QProcess backend;
    backend.setProcessChannelMode(QProcess::SeparateChannels);
    backend.setStandardErrorFile(QProcess::nullDevice());
    QStringList backendArguments{QStringLiteral("--port"), QString::number(port)};
    if (mode != QLatin1String("rest")) {
        backendArguments << QStringLiteral("--hostile") << mode;
    }
    backend.start(QStringLiteral(FAKE_BACKEND_PATH), backendArguments);
    QByteArray backendOutput;
    if (!waitForLine(backend, backendOutput, "fake friend-reminder backend on")) {
        std::fprintf(stderr, "%s: the fake backend did not start\n", qPrintable(mode));
        return std::nullopt;
    }

    // A private D-Bus session with an unlocked throw-away keyring that holds Alice's session;
    // the shell prints its process id and becomes the application.
    QProcessEnvironment environment = xvfb.environment(QProcessEnvironment::systemEnvironment());
    // The agent socket in the temporary HOME: a running Vellomark is never disturbed.
    environment.insert(QStringLiteral("VELLOMARK_AGENT_SOCKET_PARENT"), home.path());
    environment.insert(QStringLiteral("VELLOMARK_API_BASE_URL"),
                       QStringLiteral("http://127.0.0.1:%1").arg(port));
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::SeparateChannels);
    app.setStandardErrorFile(QProcess::nullDevice());
    const QString script = QStringLiteral(
        "printf %s vellomark-bench | \"$1\" --unlock --components=secrets >/dev/null && "
        "printf %s \"$2\" | secret-tool store --label='Vellomark backend session' service com.zevk.Vellomark "
        "account backend_authorization.v1 && echo \"pid $$\" && exec \"$3\" --report-first-paint");
    app.start(QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")),
              {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
               QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")),
               QStringLiteral("Bearer alice-token"), options.app});
    QByteArray appOutput;
    const std::optional<QByteArray> pidText = waitForLine(app, appOutput, "pid ");
    if (!pidText || !waitForLine(app, appOutput, "first-paint")) {
        std::fprintf(stderr, "%s: the application did not start\n", qPrintable(mode));
        stop(app);
        stop(backend);
        return std::nullopt;
    }
    const qint64 pid = pidText->toLongLong();

    const auto startStat = test::ProcessStatus::of(pid);
    const auto startResident = test::residentMegabytes(pid);
    double peakResident = startResident.value_or(0);
    QElapsedTimer window;
    window.start();
    while (window.elapsed() < options.seconds * 1000LL) {
        backend.waitForReadyRead(200);
        backendOutput += backend.readAllStandardOutput();
        app.readAllStandardOutput();
        peakResident = std::max(peakResident, test::residentMegabytes(pid).value_or(0));
    }
    const auto endStat = test::ProcessStatus::of(pid);
    const auto endResident = test::residentMegabytes(pid);
    if (!startStat || !endStat || !startResident || !endResident) {
        std::fprintf(stderr, "%s: the application ended during the run\n", qPrintable(mode));
        stop(app);
        stop(backend);
        return std::nullopt;
    }

    Figures figures;
    figures.cpuSeconds = endStat->cpuSeconds - startStat->cpuSeconds;
    figures.residentGrowthMb = *endResident - *startResident;
    figures.peakGrowthMb = peakResident - *startResident;
    QElapsedTimer quitting;
    quitting.start();
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    while (true) {
        const auto stat = test::ProcessStatus::of(pid);
        if (!stat || stat->state == 'Z' || stat->state == 'X') {
            break;
        }
        if (quitting.elapsed() > test::kGenerousWaitMs) {
            std::fprintf(stderr, "%s: the application did not quit\n", qPrintable(mode));
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            break;
        }
        QThread::msleep(2);
    }
    figures.quitSeconds = static_cast<double>(quitting.nsecsElapsed()) / 1e9;
    app.waitForFinished(test::kGenerousWaitMs);
    stop(app);

    // Connections the application still held when it ended close now: wait for the lines.
    backend.waitForReadyRead(500);
    backendOutput += backend.readAllStandardOutput();
    stop(backend);
    backendOutput += backend.readAllStandardOutput();
    for (const QByteArray& line : backendOutput.split('\n')) {
        // "connection <n> closed by <client|server> after <bytes> bytes"
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 8 && words[0] == "connection") {
            ++figures.requests;
            figures.droppedByClient += words[4] == "client";
            figures.mostBytesOnAConnection = std::max(figures.mostBytesOnAConnection, words[6].toLongLong());
        }
    }
    return figures;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const Options options = parse(QCoreApplication::arguments());
    for (const char* tool : {"dbus-run-session", "gnome-keyring-daemon", "secret-tool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "hostile_backend: %s is not installed (scripts/setup.sh installs it)\n",
                         tool);
            return 1;
        }
    }
    test::XvfbSession xvfb;
    if (!xvfb.isRunning()) {
        std::fprintf(stderr, "hostile_backend: no X server: %s\n", qPrintable(xvfb.error()));
        return 1;
    }
    std::printf("hostile_backend: %d s per mode, application %s\n", options.seconds, qPrintable(options.app));
    std::printf("  %-16s %9s %11s %11s %9s %10s %14s\n", "mode", "cpu_s", "rss_grow_mb", "rss_peak_mb",
                "quit_s", "dropped", "most_bytes");
    bool allRan = true;
    for (const QString& mode : options.modes) {
        const std::optional<Figures> figures = run(options, mode, xvfb);
        if (!figures) {
            allRan = false;
            continue;
        }
        std::printf("  %-16s %9.2f %11.1f %11.1f %9.2f %5d of %-3d %14lld\n", qPrintable(mode),
                    figures->cpuSeconds, figures->residentGrowthMb, figures->peakGrowthMb,
                    figures->quitSeconds, figures->droppedByClient, figures->requests,
                    static_cast<long long>(figures->mostBytesOnAConnection));
        std::fflush(stdout);
    }
    std::printf("  targets: cpu_s < 2, rss_grow_mb < 10, quit_s < 1 (and no longer than at rest)\n");
    return allRan ? 0 : 1;
}
