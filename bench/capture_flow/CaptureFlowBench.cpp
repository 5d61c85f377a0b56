// The floating capture road under a private 1920x1080 X server with a few lines of text on
// the screen:
// - request to overlay: from the hot key's request (the controller's start) until the
//   selection overlay is exposed on the screen;
// - release to text: from the mouse release that ends the selection until the review panel
//   is exposed with the recognised text in it, with a warm recognition engine.
// The pointer is driven by xdotool. Prints the median, the fastest and the slowest run.
//
//     capture_flow_bench [--runs N]

#include "Capture/CaptureOverlayView.h"
#include "Capture/FloatingCapturePanel.h"
#include "Capture/FloatingCapturePipelineController.h"
#include "Capture/FloatingCaptureReviewFlowView.h"
#include "Capture/MockAIClient.h"
#include "Capture/OCRReviewSheet.h"
#include "Capture/ScreenCaptureCoordinator.h"
#include "Capture/VisionOCRService.h"
#include "Core/CaptureSessionRecording.h"
#include "Core/LocalSettingsStore.h"
#include "Core/TaskStore.h"
#include "Core/TelemetryClient.h"
#include "Platform/QtScreenSnapshotSource.h"
#include "Platform/TesseractEngine.h"
#include "UI/VellomarkUi.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace vellomark;

class NoRecords final : public CaptureSessionRecording {
public:
    QUuid beginCaptureSession(const QString&, const QDateTime&) override { return QUuid::createUuid(); }
    void completeCaptureSession(const QUuid&, const QDateTime&, quint32, const QRectF&) override {}
    void cancelCaptureSession(const QUuid&, const QDateTime&) override {}
    void failCaptureSession(const QUuid&, const QDateTime&) override {}
};

// Notes when the selection overlay receives the release that ends the selection.
class ReleaseWatch final : public QObject {
public:
    qint64 releasedAt = -1;
    QElapsedTimer* clock = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            qobject_cast<CaptureOverlayView*>(watched) != nullptr && releasedAt < 0) {
            releasedAt = clock->nsecsElapsed();
        }
        return false;
    }
};

bool exposed(QWidget* widget)
{
    return widget != nullptr && widget->windowHandle() != nullptr && widget->windowHandle()->isExposed();
}

bool overlayExposed()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<CaptureOverlayView*>(widget) != nullptr && exposed(widget)) {
            return true;
        }
    }
    return false;
}

void report(const char* name, std::vector<double> samples, double target)
{
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    std::printf("%-20s median %7.1f ms  fastest %7.1f ms  slowest %7.1f ms  (target %.0f ms, %zu runs)\n",
                name, median, samples.front(), samples.back(), target, samples.size());
}

int runChild(int runs)
{
    ui::initialiseVellomarkUi();
    QLabel text(QStringLiteral("Send the Q3 budget to finance\nBook the room for Thursday\nCall Ann at five"),
                nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    text.setFont(font);
    text.setMargin(24);
    text.setStyleSheet(QStringLiteral("QLabel { background: white; color: black; }"));
    text.setGeometry(80, 80, 900, 200);
    text.show();
    if (!test::waitUntil([&] { return exposed(&text); })) {
        std::fputs("the text window was never shown\n", stderr);
        return 2;
    }
    // A warm engine, as after the application's start-up warm-up.
    TesseractEngine::shared()->warmUp();

    test::ScopedHome home;
    auto defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    LocalSettingsStore settings(defaults);
    TaskStore tasks(TodoTaskList{});
    LocalTelemetryClient telemetry;
    ScreenCaptureCoordinator selection;
    VisionOCRService recognition;
    MockAIClient ai;
    NoRecords records;
    CapturePipelineServices services;
    services.selection = &selection;
    services.recognition = &recognition;
    services.sessionRecorder = &records;
    services.review = {&ai, &tasks, &settings, &telemetry, PrivacyLogger(), &SystemClock::shared(), {}};
    FloatingCapturePipelineController controller(services, std::make_shared<QtScreenSnapshotSource>());

    QElapsedTimer clock;
    clock.start();
    // What reading the screens costs on its own (part of the request-to-overlay time).
    std::vector<double> screenReads;
    QtScreenSnapshotSource snapshots;
    for (int run = 0; run < runs; ++run) {
        const qint64 started = clock.nsecsElapsed();
        for (const ScreenDescription& screen : snapshots.screens()) {
            if (screen.displayID) {
                static_cast<void>(snapshots.snapshot(*screen.displayID));
            }
        }
        screenReads.push_back((clock.nsecsElapsed() - started) / 1e6);
    }
    ReleaseWatch release;
    release.clock = &clock;
    qApp->installEventFilter(&release);
    std::vector<double> toOverlay;
    std::vector<double> toText;
    for (int run = 0; run < runs; ++run) {
        release.releasedAt = -1;
        const qint64 requested = clock.nsecsElapsed();
        controller.start(QStringLiteral("hotkey"));
        while (!overlayExposed()) {
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        toOverlay.push_back((clock.nsecsElapsed() - requested) / 1e6);

        QProcess drag;
        drag.start(QStringLiteral("xdotool"), {"mousemove", "90", "90", "mousedown", "1", "mousemove", "500",
                                               "200", "mousemove", "970", "270", "mouseup", "1"});
        FloatingCaptureReviewFlowView* flow = nullptr;
        const bool shown = test::waitUntil([&] {
            FloatingCapturePanel* panel = controller.panel();
            flow =
                panel != nullptr ? qobject_cast<FloatingCaptureReviewFlowView*>(panel->content()) : nullptr;
            return flow != nullptr && exposed(panel) && release.releasedAt >= 0;
        });
        drag.waitForFinished();
        if (!shown || flow->reviewSheet() == nullptr || flow->reviewSheet()->text().isEmpty()) {
            std::fputs("the review panel never showed the text\n", stderr);
            return 1;
        }
        toText.push_back((clock.nsecsElapsed() - release.releasedAt) / 1e6);
        if (run == 0) {
            std::printf("recognised: %s\n",
                        qPrintable(flow->reviewSheet()->text().replace('\n', QStringLiteral(" | "))));
        }
        flow->reviewSheet()->cancelButton()->click();
        test::waitUntil([&] { return controller.panel() == nullptr && !controller.isRunning(); });
        QApplication::processEvents();
    }
    report("screen read", screenReads, 100);
    report("request to overlay", toOverlay, 100);
    report("release to text", toText, 500);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index) {
        arguments << QString::fromLocal8Bit(argv[index]);
    }
    int runs = 10;
    const qsizetype runsAt = arguments.indexOf(QStringLiteral("--runs"));
    if (runsAt >= 0 && runsAt + 1 < arguments.size()) {
        runs = std::max(1, arguments[runsAt + 1].toInt());
    }
    if (arguments.contains(QStringLiteral("--child"))) {
        QApplication app(argc, argv);
        return runChild(runs);
    }
    QCoreApplication app(argc, argv);
    test::XvfbSession xvfb(test::XvfbSession::Options{1920, 1080, false});
    if (!xvfb.isRunning()) {
        std::fprintf(stderr, "no X server: %s\n", qPrintable(xvfb.error()));
        return 2;
    }
    QProcess child;
    child.setProcessEnvironment(xvfb.environment());
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--child", "--runs", QString::number(runs)});
    if (!child.waitForFinished(-1)) {
        return 2;
    }
    return child.exitCode();
}
