// Frame pacing and CPU cost of one flight of the real flight panel under a private X server
// (Xvfb), without a compositing manager (shaped window) and with one (xcompmgr); and the time
// to synthesise the flight's engine and horn.
//
//     flight_panel_bench [--runs N]
//
// Targets: median gap between painted frames within 1 ms of 16.7 ms, 95th percentile under
// 20 ms, a flight under 15 % of one core.
#include "FlightReminders/Core/FlightSoundWaveform.h"
#include "support/TestEnvironment.h"
#include "support/Waits.h"
#include "support/XvfbSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using namespace vellomark;

struct Flight {
    std::vector<double> gaps;
    double cpuMs = 0;
};

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

std::optional<Flight> fly(bool compositor)
{
    test::XvfbSession server(test::XvfbSession::Options{1280, 800, compositor});
    if (!server.isRunning()) {
        std::fprintf(stderr, "flight_panel: no X server: %s\n", qPrintable(server.error()));
        return std::nullopt;
    }
    QProcess probe;
    probe.setProcessEnvironment(server.environment());
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(FLIGHT_PROBE_PATH), {QStringLiteral("--frames")});
    if (!probe.waitForFinished(test::kGenerousWaitMs) || probe.exitCode() != 0) {
        std::fprintf(stderr, "flight_panel: the flight did not finish\n");
        return std::nullopt;
    }
    Flight flight;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.first() == "FRAMES") {
            for (qsizetype i = 1; i < fields.size(); ++i) {
                flight.gaps.push_back(fields[i].toDouble());
            }
        } else if (fields.first() == "CPU" && fields.size() == 2) {
            flight.cpuMs = fields[1].toDouble();
        }
    }
    return flight;
}

double meanMilliseconds(int runs, const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i) {
        work();
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6 / runs;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // The programs it starts find no session bus rather than start one of their own.
    const QTemporaryDir busless;
    test::withoutSessionBusUnlessGiven(busless.path());
    int runs = 3;
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--runs"));
        at >= 0 && at + 1 < arguments.size()) {
        runs = std::max(1, arguments[at + 1].toInt());
    }

    for (const bool compositor : {false, true}) {
        std::vector<double> gaps;
        std::vector<double> cpuShares;
        for (int run = 0; run < runs; ++run) {
            const auto flight = fly(compositor);
            if (!flight) {
                return 1;
            }
            gaps.insert(gaps.end(), flight->gaps.begin(), flight->gaps.end());
            // The flight lasts 6.35 s from the panel's appearance to its end.
            cpuShares.push_back(flight->cpuMs / 6350.0 * 100);
        }
        std::printf("%-10s frames %zu  gap median %.2f ms  p95 %.2f ms  max %.2f ms  CPU %.1f %% of one core "
                    "(median of %d flights)\n",
                    compositor ? "composited" : "shaped", gaps.size(), percentile(gaps, 0.5),
                    percentile(gaps, 0.95), percentile(gaps, 1.0), percentile(cpuShares, 0.5), runs);
    }
    std::printf("sound synthesis: engine 6.35 s %.2f ms, horn %.2f ms (mean of 10)\n",
                meanMilliseconds(10, [] { FlightSoundWaveform::makeEngineSoundData(6.35); }),
                meanMilliseconds(10, [] { FlightSoundWaveform::makeHornSoundData(); }));
    return 0;
}
