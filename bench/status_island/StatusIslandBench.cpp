// The status island's cost under a private X server (Xvfb, no window manager), with the
// island reading the real pointer:
//   idle: CPU time of the whole process over a window while the island is compact and the
//         pointer rests elsewhere, as a share of one core;
//   expansion: the time from the pointer poll that first sees the pointer on the island to
//         the expanded list painted.
//
//     status_island_bench [--idle-seconds 60] [--expansions 20]
//
// Targets: idle under 0.5 % of one core; expansion painted within 50 ms.
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using vellomark::test::XvfbSession;

QString readLine(QProcess& probe, const QString& prefix, int timeoutMs = 60000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (probe.canReadLine()) {
            const QString line = QString::fromUtf8(probe.readLine()).trimmed();
            if (line.startsWith(prefix)) {
                return line;
            }
        }
        if (!probe.waitForReadyRead(50) && probe.state() == QProcess::NotRunning) {
            break;
        }
    }
    return {};
}

// User plus system CPU time of a process, in seconds.
std::optional<double> cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return std::nullopt;
    }
    // utime and stime are the 14th and 15th fields of the line (11 and 12 after the name).
    return (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // The programs it starts find no session bus rather than start one of their own.
    const QTemporaryDir busless;
    vellomark::test::withoutSessionBusUnlessGiven(busless.path());
    const QStringList arguments = QCoreApplication::arguments();
    auto option = [&arguments](const char* name, int fallback) {
        const qsizetype at = arguments.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < arguments.size() ? std::max(1, arguments[at + 1].toInt()) : fallback;
    };
    const int idleSeconds = option("--idle-seconds", 60);
    const int expansions = option("--expansions", 20);

    XvfbSession server(XvfbSession::Options{1280, 800, false});
    if (!server.isRunning()) {
        std::fprintf(stderr, "status_island: no X server: %s\n", qPrintable(server.error()));
        return 1;
    }
    auto move = [&server](int x, int y) {
        return server.run(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(x), QString::number(y)}) == 0;
    };
    move(20, 700);
    QProcess probe;
    probe.setProcessEnvironment(server.environment());
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(ISLAND_PROBE_PATH),
                {QStringLiteral("--real-pointer"), QStringLiteral("--tasks"), QStringLiteral("6")});
    if (readLine(probe, QStringLiteral("READY")).isEmpty()) {
        std::fprintf(stderr, "status_island: the island did not appear\n");
        return 1;
    }
    // Let start-up work settle before measuring.
    QThread::msleep(1000);
    const auto before = cpuSeconds(probe.processId());
    QElapsedTimer wall;
    wall.start();
    QThread::sleep(static_cast<unsigned long>(idleSeconds));
    const auto after = cpuSeconds(probe.processId());
    const double wallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    if (!before || !after) {
        std::fprintf(stderr, "status_island: cannot read the probe's CPU time\n");
        return 1;
    }
    std::printf("idle (compact, pointer elsewhere): %.3f %% of one core over %.1f s (%.3f s CPU)\n",
                (*after - *before) / wallSeconds * 100, wallSeconds, *after - *before);

    std::vector<double> times;
    for (int i = 0; i < expansions; ++i) {
        move(640, 20);
        const QString painted = readLine(probe, QStringLiteral("PAINTED"));
        if (painted.isEmpty()) {
            std::fprintf(stderr, "status_island: the island did not expand\n");
            return 1;
        }
        times.push_back(painted.section(' ', 1, 1).toDouble());
        move(20, 700);
        // The island collapses 0.32 s after the pointer left and shrinks 0.3 s later.
        QThread::msleep(900);
    }
    std::printf(
        "expansion (poll that sees the pointer -> expanded list painted): median %.2f ms  p95 %.2f ms  "
        "max %.2f ms (%zu expansions)\n",
        percentile(times, 0.5), percentile(times, 0.95), percentile(times, 1.0), times.size());
    probe.write("QUIT\n");
    probe.waitForFinished(10000);
    return 0;
}
