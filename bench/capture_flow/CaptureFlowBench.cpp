// The floating capture road under a private 1920x1080 X server with a few lines of text on
// the screen:
// - request to overlay: from the hot key's request (the controller's start) until the
//   selection overlay is exposed on the screen;
// - release to text: from the mouse release that ends the selection until the review panel
//   is exposed with the recognised text in it, for
//   - the first capture of a freshly started process, whose recognition models start
//     loading at the hot key's request, as in the application,
//   - the first capture after the models were released for want of captures,
//   - a capture with the models in place.
// The pointer is driven by xdotool; a drag takes --drag-ms from the button press to the
// release (people take a second or more to frame a region). Each of --starts processes
// makes one first capture, then --runs captures with the models in place, then lets the
// models go (after --idle-ms without a capture instead of the application's minutes) and
// captures again, --releases times. Prints the median, the fastest and the slowest run,
// and the process's resident memory before the first capture, with the models, and after
// the 1st, 5th and 20th release (each after a capture), which should stay near the first;
// and that of the recognition process, which holds the models, while it runs.
// With --await-models 1 each drag holds the button until the models are loaded (the smoke
// run: a sanitizer build on a busy machine can take longer than the recognition's time limit
// to load them); its release-to-text figures then leave the load out.
//
//     capture_flow_bench [--runs N] [--starts N] [--releases N] [--drag-ms N] [--idle-ms N]
//                        [--await-models 0|1]

#include "Capture/CaptureOverlayView.h"
#include "Capture/Core/MockAIClient.h"
#include "Capture/FloatingCapturePanel.h"
#include "Capture/FloatingCapturePipelineController.h"
#include "Capture/FloatingCaptureReviewFlowView.h"
#include "Capture/OCRReviewSheet.h"
#include "Capture/RecognitionModelKeeper.h"
#include "Capture/ScreenCaptureCoordinator.h"
#include "Capture/VisionOCRService.h"
#include "Core/CaptureSessionRecording.h"
#include "Core/LocalSettingsStore.h"
#include "Core/TaskStore.h"
#include "Core/TelemetryClient.h"
#include "Platform/FreedMemory.h"
#include "Platform/QtScreenSnapshotSource.h"
#include "Platform/TextRecognitionModule.h"
#include "Platform/TextRecognitionProcess.h"
#include "UI/VellomarkUi.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QWindow>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace vellomark;

// The releases after which the resident memory is reported.
constexpr std::array kReportedCycles{1, 5, 20};

struct Options {
    int runs = 10;
    int starts = 3;
    int releases = 20;
    int dragMs = 1000;
    int idleMs = 2000;
    bool awaitModels = false;
};

Options parse(const QStringList& arguments)
{
    Options options;
    for (int index = 1; index + 1 < arguments.size(); ++index) {
        const QString& name = arguments[index];
        const int value = arguments[index + 1].toInt();
        if (name == QLatin1String("--runs")) {
            options.runs = std::max(1, value);
        } else if (name == QLatin1String("--starts")) {
            options.starts = std::max(1, value);
        } else if (name == QLatin1String("--releases")) {
            options.releases = std::max(1, value);
        } else if (name == QLatin1String("--drag-ms")) {
            options.dragMs = std::max(0, value);
        } else if (name == QLatin1String("--idle-ms")) {
            options.idleMs = std::max(1, value);
        } else if (name == QLatin1String("--await-models")) {
            options.awaitModels = value != 0;
        }
    }
    return options;
}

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

// The resident memory of the process `pid` ("self": this one).
double residentMegabytes(const QString& pid = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return -1;
}

// A press at the region's corner and a drag across it in steps lasting `dragMs`.
QStringList dragArguments(int dragMs)
{
    constexpr int kSteps = 10;
    QStringList arguments{"mousemove", "90", "90", "mousedown", "1"};
    for (int step = 1; step <= kSteps; ++step) {
        arguments << "sleep" << QString::number(dragMs / 1000.0 / kSteps, 'f', 3) << "mousemove"
                  << QString::number(90 + 880 * step / kSteps) << QString::number(90 + 180 * step / kSteps);
    }
    return arguments;
}

struct Capture {
    double toOverlayMs = 0;
    double toTextMs = 0;
    QString text;
};

class Road {
public:
    // With `awaitedModels`, the button is let go only once they are loaded.
    Road(FloatingCapturePipelineController& controller, int dragMs,
         const RecognitionModelKeeper* awaitedModels)
        : controller_(controller), dragMs_(dragMs), awaitedModels_(awaitedModels)
    {
        clock_.start();
        release_.clock = &clock_;
        qApp->installEventFilter(&release_);
    }

    std::optional<Capture> capture()
    {
        release_.releasedAt = -1;
        Capture result;
        const qint64 requested = clock_.nsecsElapsed();
        controller_.start(QStringLiteral("hotkey"));
        while (!overlayExposed()) {
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        result.toOverlayMs = (clock_.nsecsElapsed() - requested) / 1e6;

        QStringList drag = dragArguments(dragMs_);
        if (awaitedModels_ != nullptr) {
            QProcess held;
            held.start(QStringLiteral("xdotool"), drag);
            if (!test::waitUntil(
                    [&] { return held.state() == QProcess::NotRunning && awaitedModels_->isLoaded(); })) {
                std::fputs("the models were never loaded\n", stderr);
                return std::nullopt;
            }
            drag.clear();
        }
        QProcess release;
        release.start(QStringLiteral("xdotool"), drag << "mouseup"
                                                      << "1");
        FloatingCaptureReviewFlowView* flow = nullptr;
        const bool shown = test::waitUntil([&] {
            FloatingCapturePanel* panel = controller_.panel();
            flow =
                panel != nullptr ? qobject_cast<FloatingCaptureReviewFlowView*>(panel->content()) : nullptr;
            return flow != nullptr && exposed(panel) && release_.releasedAt >= 0;
        });
        release.waitForFinished();
        if (!shown || flow->reviewSheet() == nullptr || flow->reviewSheet()->text().isEmpty()) {
            std::fputs("the review panel never showed the text\n", stderr);
            return std::nullopt;
        }
        result.toTextMs = (clock_.nsecsElapsed() - release_.releasedAt) / 1e6;
        result.text = flow->reviewSheet()->text().replace('\n', QStringLiteral(" | "));
        flow->reviewSheet()->cancelButton()->click();
        test::waitUntil([&] { return controller_.panel() == nullptr && !controller_.isRunning(); });
        QApplication::processEvents();
        // The closed panel goes with deleteLater(), which the application's event loop carries
        // out; the bench runs no event loop of its own, so it asks for those deletions itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return result;
    }

private:
    FloatingCapturePipelineController& controller_;
    int dragMs_;
    const RecognitionModelKeeper* awaitedModels_;
    QElapsedTimer clock_;
    ReleaseWatch release_;
};

// One process: a first capture, captures with the models in place, captures after releases.
// Prints one line of figures per capture for the parent, and the memory around the models.
int runChild(const Options& options)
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

    test::ScopedHome home;
    auto defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    LocalSettingsStore settings(defaults);
    TaskStore tasks(TodoTaskList{});
    LocalTelemetryClient telemetry;
    ScreenCaptureCoordinator selection;
    VisionOCRService recognition;
    RecognitionModelKeeper models(TextRecognitionModule::shared(), SystemClock::shared(),
                                  std::chrono::milliseconds(options.idleMs));
    MockAIClient ai;
    NoRecords records;
    CapturePipelineServices services;
    services.selection = &selection;
    services.recognition = &recognition;
    services.recognitionModels = &models;
    services.sessionRecorder = &records;
    services.review = {&ai, &tasks, &settings, &telemetry, PrivacyLogger(), &SystemClock::shared(), {}};
    FloatingCapturePipelineController controller(services, std::make_shared<QtScreenSnapshotSource>());

    // The application hands what its start-up freed back to the system once it rests; so
    // does the bench before the first capture.
    FreedMemory::returnToSystem();
    const double residentBefore = residentMegabytes();
    Road road(controller, options.dragMs, options.awaitModels ? &models : nullptr);
    auto report = [](const char* kind, const Capture& capture) {
        std::printf("sample request_to_overlay %.2f\nsample %s %.2f\n", capture.toOverlayMs, kind,
                    capture.toTextMs);
    };
    const auto first = road.capture();
    if (!first) {
        return 1;
    }
    report("first_release_to_text", *first);
    std::printf("recognised: %s\n", qPrintable(first->text));
    for (int run = 0; run < options.runs; ++run) {
        const auto warm = road.capture();
        if (!warm) {
            return 1;
        }
        report("warm_release_to_text", *warm);
    }
    const double residentLoaded = residentMegabytes();
    std::printf("sample resident_before_first_mb %.1f\nsample resident_loaded_mb %.1f\n", residentBefore,
                residentLoaded);
    // The models themselves live in the recognition process.
    if (const auto process =
            std::dynamic_pointer_cast<TextRecognitionProcess>(TextRecognitionModule::shared());
        process && process->isRunning()) {
        std::printf("sample recognition_process_mb %.1f\n",
                    residentMegabytes(QString::number(process->processId())));
    }
    // A cycle is a burst of captures and the release that follows it once the idle time has
    // passed without a capture; the first burst is the first capture and those after it.
    for (int cycle = 1; cycle <= options.releases; ++cycle) {
        if (!test::waitUntil([&] { return !models.isLoaded() && !models.isBusy(); })) {
            std::fputs("the models were never released\n", stderr);
            return 1;
        }
        if (std::find(kReportedCycles.begin(), kReportedCycles.end(), cycle) != kReportedCycles.end()) {
            std::printf("sample resident_released_%d_mb %.1f\n", cycle, residentMegabytes());
        }
        const auto after = road.capture();
        if (!after) {
            return 1;
        }
        report("after_release_release_to_text", *after);
    }
    // What reading the screens costs on its own (part of the request-to-overlay time); last,
    // so that its images are not counted in the memory before the first capture.
    QtScreenSnapshotSource snapshots;
    for (int run = 0; run < options.runs; ++run) {
        QElapsedTimer read;
        read.start();
        for (const ScreenDescription& screen : snapshots.screens()) {
            if (screen.displayID) {
                static_cast<void>(snapshots.snapshot(*screen.displayID));
            }
        }
        std::printf("sample screen_read %.2f\n", read.nsecsElapsed() / 1e6);
    }
    return 0;
}

struct Series {
    const char* key;
    const char* label;
    double target;
    std::vector<double> samples;
};

void report(const Series& series, const char* unit)
{
    if (series.samples.empty()) {
        return;
    }
    std::vector<double> samples = series.samples;
    std::sort(samples.begin(), samples.end());
    const double median = samples.size() % 2
                              ? samples[samples.size() / 2]
                              : (samples[samples.size() / 2 - 1] + samples[samples.size() / 2]) / 2;
    std::printf("%-32s median %7.1f %s  fastest %7.1f  slowest %7.1f", series.label, median, unit,
                samples.front(), samples.back());
    if (series.target > 0) {
        std::printf("  (target %.0f %s)", series.target, unit);
    }
    std::printf("  %zu samples\n", samples.size());
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index) {
        arguments << QString::fromLocal8Bit(argv[index]);
    }
    const Options options = parse(arguments);
    if (arguments.contains(QStringLiteral("--child"))) {
        QApplication app(argc, argv);
        return runChild(options);
    }
    QCoreApplication app(argc, argv);
    // The programs it starts find no session bus rather than start one of their own.
    const QTemporaryDir busless;
    test::withoutSessionBusUnlessGiven(busless.path());
    test::XvfbSession xvfb(test::XvfbSession::Options{1920, 1080, false});
    if (!xvfb.isRunning()) {
        std::fprintf(stderr, "no X server: %s\n", qPrintable(xvfb.error()));
        return 2;
    }
    std::vector<Series> series{
        {"screen_read", "screen read", 100, {}},
        {"request_to_overlay", "request to overlay", 100, {}},
        {"first_release_to_text", "release to text, first capture", 500, {}},
        {"after_release_release_to_text", "release to text, after a release", 500, {}},
        {"warm_release_to_text", "release to text, models in place", 500, {}},
    };
    std::vector<Series> memory{
        {"resident_before_first_mb", "resident before the first capture", 0, {}},
        {"resident_loaded_mb", "resident with the models", 0, {}},
        {"recognition_process_mb", "recognition process, models", 0, {}},
        {"resident_released_1_mb", "resident after 1 release", 0, {}},
        {"resident_released_5_mb", "resident after 5 releases", 0, {}},
        {"resident_released_20_mb", "resident after 20 releases", 0, {}},
    };
    for (int start = 0; start < options.starts; ++start) {
        QProcess child;
        child.setProcessEnvironment(xvfb.environment());
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setReadChannel(QProcess::StandardOutput);
        QStringList childArguments{"--child"};
        childArguments << arguments.mid(1);
        child.start(QCoreApplication::applicationFilePath(), childArguments);
        // Time for every capture and release the child makes, with room to spare on a busy
        // machine; a child that has not ended by then is held up and is ended here.
        const qint64 childDeadlineMs = test::kGenerousWaitMs + qint64(options.runs + options.releases) *
                                                                   (options.dragMs + options.idleMs + 10'000);
        if (!child.waitForFinished(static_cast<int>(std::min<qint64>(childDeadlineMs, INT_MAX)))) {
            std::fprintf(stderr, "capture_flow: the measuring process did not end in time\n%s\n",
                         child.readAllStandardError().right(4000).constData());
            child.kill();
            child.waitForFinished(test::kGenerousWaitMs);
            return 2;
        }
        std::fputs(child.readAllStandardError().constData(), stderr);
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 3 && fields[0] == "sample") {
                for (auto* group : {&series, &memory}) {
                    for (Series& each : *group) {
                        if (fields[1] == each.key) {
                            each.samples.push_back(fields[2].toDouble());
                        }
                    }
                }
            } else if (start == 0 && line.startsWith("recognised: ")) {
                std::printf("%s\n", line.constData());
            }
        }
        if (child.exitCode() != 0) {
            return child.exitCode();
        }
    }
    std::printf("capture_flow: starts=%d runs=%d releases=%d drag_ms=%d idle_ms=%d await_models=%d\n",
                options.starts, options.runs, options.releases, options.dragMs, options.idleMs,
                options.awaitModels ? 1 : 0);
    for (const Series& each : series) {
        report(each, "ms");
    }
    for (const Series& each : memory) {
        report(each, "MB");
    }
    return 0;
}
