// Flies one flight through the real flight panel on the display it is started on, over a
// white full-screen backdrop, and reports on standard output:
//   READY <x> <y> <width> <height>   the panel is on the screen (its frame)
//   PROGRESS <p>                     the flight's progress then (1 while motion is reduced)
//   FRAMES <gap1> <gap2> ...          milliseconds between painted frames (with --frames)
//   CPU <milliseconds>               process CPU time spent during the flight
//   DISMISSED <mode>                 the flight ended
// Options: --reduce-motion (the aeroplane stands at the centre), --desktop-motion (the
// desktop's own reduce-motion setting decides instead), --frames, --hold-ms N (stay
// READY this long before the flight's timer starts counting, for screenshots).
#include "Core/Clock.h"
#include "FlightReminders/FlightReminderPanelController.h"
#include "FlightReminders/FlightReminderView.h"
#include "Platform/SoundOutput.h"
#include "support/ProbeOutput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>
#include <vector>

namespace {

using namespace vellomark;

double cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

class PaintRecorder final : public QObject {
public:
    std::vector<qint64> paintedAtNs;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            paintedAtNs.push_back(clock.nsecsElapsed());
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool reduceMotion = arguments.contains(QStringLiteral("--reduce-motion"));
    const bool reportFrames = arguments.contains(QStringLiteral("--frames"));

    QWidget backdrop(nullptr, Qt::FramelessWindowHint);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    backdrop.setPalette(palette);
    backdrop.setAutoFillBackground(true);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        backdrop.setGeometry(screen->geometry());
    }
    backdrop.show();

    FlightReminderPanelController::Services services;
    if (!arguments.contains(QStringLiteral("--desktop-motion"))) {
        services.prefersReducedMotion = [reduceMotion] { return reduceMotion; };
    }
    FlightReminderPanelController controller(PrivacyLogger(), SystemClock::shared(), std::move(services));
    PaintRecorder recorder;
    double cpuAtStart = 0;

    TodoTask task;
    task.id = QUuid::createUuid();
    task.title = QStringLiteral("Send the quarterly report");
    FlightReminderActions actions;
    actions.presentation = FlightReminderPresentation(
        QStringLiteral("Done"), FlightReminderPresentation::Kind::Task, FlightReminderFlagTheme::Standard);
    actions.dismiss = [&](const QString& mode) {
        const double cpu = cpuMilliseconds() - cpuAtStart;
        if (reportFrames) {
            std::fputs("FRAMES", stdout);
            for (size_t i = 1; i < recorder.paintedAtNs.size(); ++i) {
                std::fprintf(stdout, " %.3f", (recorder.paintedAtNs[i] - recorder.paintedAtNs[i - 1]) / 1e6);
            }
            std::fputs("\n", stdout);
        }
        std::fprintf(stdout, "CPU %.1f\n", cpu);
        std::fprintf(stdout, "DISMISSED %s\n", qPrintable(mode));
        std::fflush(stdout);
        QTimer::singleShot(100, &application, &QCoreApplication::quit);
    };

    QTimer::singleShot(300, [&] {
        recorder.clock.start();
        cpuAtStart = cpuMilliseconds();
        controller.show(task, actions, true, FlightReminderBannerStyle::Normal);
        controller.view()->installEventFilter(&recorder);
        const QRect frame = controller.panel()->geometry();
        QTimer::singleShot(400, [frame, &controller] {
            test::tellTest(QStringLiteral("READY %1 %2 %3 %4\nPROGRESS %5")
                               .arg(frame.x())
                               .arg(frame.y())
                               .arg(frame.width())
                               .arg(frame.height())
                               .arg(controller.view() ? controller.view()->progress() : -1.0, 0, 'f', 4));
        });
    });
    return application.exec();
}
