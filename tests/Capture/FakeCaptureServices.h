/*
 * Stands in for the services behind a capture, so that tests decide each answer and its moment.
 * The selection, the recognition and the AI take their answers from the front of a script, and
 * note their calls before they wait on anything. A Gate holds a call until the test opens it.
 * FakeCaptureWorld owns the fakes and hands out pointers to them in services(), so a test can
 * change scripts and read records while the code under test is using them.
 */
#pragma once

#include "Capture/CapturePipelineServices.h"
#include "Capture/Core/AIClient.h"
#include "Capture/OCRService.h"
#include "Capture/ScreenCaptureService.h"
#include "Core/CaptureSessionRecording.h"
#include "Core/LocalSettingsStore.h"
#include "Core/TaskStore.h"
#include "Core/TelemetryClient.h"
#include "Core/VellomarkError.h"
#include "Platform/ScreenSnapshotSource.h"
#include "support/FakeClock.h"
#include "support/RecordingTelemetry.h"

#include <QCoroSignal>
#include <QObject>

#include <deque>
#include <memory>
#include <variant>
#include <vector>

namespace vellomark::test {

// Something a test releases by hand: a fake's call waits on it.
class Gate : public QObject {
    Q_OBJECT
public:
    // The gate has no memory: a signal sent before a call waits on it is lost, and that call would
    // then wait for another open().
    void open() { emit opened(); }
signals:
    void opened();
};

// The bounds and the image are independent: the image is always 40 by 20. The fractions in the
// default size let a test see that 300.8 by 120.4 is reported as 300 by 120.
inline CapturedRegion capturedRegion(quint32 displayID = 7, QRectF bounds = QRectF(10, 20, 300.8, 120.4))
{
    QImage image(40, 20, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::white);
    return {bounds, displayID, image};
}

// A candidate with the given title and otherwise the defaults.
inline TaskCandidate titled(const QString& title)
{
    TaskCandidate candidate;
    candidate.title = title;
    return candidate;
}

// An extraction result of these candidates.
inline TaskExtractionResult extraction(QList<TaskCandidate> candidates)
{
    TaskExtractionResult result;
    result.tasks = std::move(candidates);
    result.summary = QStringLiteral("summary");
    return result;
}

inline OCRResult ocrResult(const QString& text, std::vector<double> confidences = {0.9})
{
    OCRResult result{text, {}};
    // One block for each confidence, each with the whole text. {0.9, 0.55} gives two blocks, and
    // an empty list gives a result with text but no blocks.
    for (double confidence : confidences) {
        result.blocks.push_back({text, confidence, QRectF(0, 0, 1, 1)});
    }
    return result;
}

// The selection: each call takes the next scripted answer; a Gate answer waits until the
// test opens it and then gives the region after it in the script.
class FakeSelection final : public ScreenCaptureService {
public:
    using Answer = std::variant<CapturedRegion, VellomarkError, std::shared_ptr<Gate>>;
    std::deque<Answer> script;
    int calls = 0;
    // Where each call said its request came from.
    std::vector<CaptureOrigin> origins;

    QCoro::Task<CapturedRegion> startSelectionCapture(AppCopy, CaptureOrigin origin) override
    {
        ++calls;
        origins.push_back(origin);
        // With nothing scripted the selection counts as cancelled, so a run that only has to start
        // needs no script.
        Answer answer = script.empty()
                            ? Answer(VellomarkError::permissionRequired(
                                  QStringLiteral("Capture was cancelled."), VellomarkError::Cause::Cancelled))
                            : script.front();
        if (!script.empty()) {
            script.pop_front();
        }
        if (auto gate = std::get_if<std::shared_ptr<Gate>>(&answer)) {
            // Keeps the gate alive for as long as the call waits on it.
            const std::shared_ptr<Gate> held = *gate;
            co_await qCoro(held.get(), &Gate::opened);
            // Read only after the gate opens, so the script may still change while the call waits.
            // An entry must follow the gate, because front() needs a deque that is not empty.
            answer = script.front();
            script.pop_front();
        }
        if (const auto* error = std::get_if<VellomarkError>(&answer)) {
            throw *error;
        }
        // One gate is handled per call. A second gate straight after the first would end here in
        // std::bad_variant_access.
        co_return std::get<CapturedRegion>(answer);
    }
};

// The recognition: a result, an error, or a wait for the gate or for the stop token.
class FakeRecognition final : public OCRService {
public:
    struct Wait {
        // Copies of a Wait share this gate, so a test that keeps one can open the gate its call is
        // waiting on.
        std::shared_ptr<Gate> gate = std::make_shared<Gate>();
        OCRResult resultWhenOpened;
    };
    using Answer = std::variant<OCRResult, VellomarkError, Wait>;
    std::deque<Answer> script;
    int calls = 0;
    // Counts the waits that ended by the stop token and not by the test opening the gate.
    int stopsSeen = 0;

    QCoro::Task<OCRResult> recognizeText(QImage, AppLanguage language, std::stop_token stop) override
    {
        ++calls;
        // An empty script gives an empty result, which is recognition that found no text, not a
        // failure.
        Answer answer = script.empty() ? Answer(OCRResult{}) : script.front();
        if (!script.empty()) {
            script.pop_front();
        }
        if (auto* wait = std::get_if<Wait>(&answer)) {
            const std::shared_ptr<Gate> gate = wait->gate;
            bool stopped = false;
            // The callback can run inside this constructor if the stop was already requested. The
            // queued call therefore opens the gate from the event loop, once the co_await below is
            // listening; a direct call could be lost. Since onStop is declared after `stopped`, it
            // is destroyed first and cannot write to a dead flag.
            std::stop_callback onStop(stop, [gate, &stopped] {
                stopped = true;
                QMetaObject::invokeMethod(gate.get(), &Gate::open, Qt::QueuedConnection);
            });
            co_await qCoro(gate.get(), &Gate::opened);
            // Both endings wake the call through the same gate, so only the flag tells a stop from
            // an opened gate.
            if (stopped) {
                ++stopsSeen;
                throw VellomarkError::operationTimedOut(QStringLiteral("stopped ") + toRaw(language));
            }
            co_return wait->resultWhenOpened;
        }
        if (const auto* error = std::get_if<VellomarkError>(&answer)) {
            throw *error;
        }
        co_return std::get<OCRResult>(answer);
    }
};

class FakeAI final : public AIClient {
public:
    // An exception pointer is any failure of the client's own (transport, status, decoding).
    using Answer = std::variant<TaskExtractionResult, VellomarkError, std::exception_ptr>;
    std::deque<Answer> script;
    // When set, each call waits for it first.
    std::shared_ptr<Gate> gate;
    QStringList texts;
    ExtractionPlace place = ExtractionPlace::Backend;

    ExtractionPlace extractionPlace() const override { return place; }

    QCoro::Task<TaskExtractionResult> extractTasks(QString text, std::stop_token) override
    {
        texts << text;
        // The answer is taken before the wait, unlike in FakeSelection, so changing the script
        // does not alter a call already held at the gate.
        Answer answer = script.empty() ? Answer(TaskExtractionResult{}) : script.front();
        if (!script.empty()) {
            script.pop_front();
        }
        if (gate) {
            // The test may reset `gate` while the call waits; this copy keeps the object alive.
            const std::shared_ptr<Gate> held = gate;
            co_await qCoro(held.get(), &Gate::opened);
        }
        if (const auto* error = std::get_if<VellomarkError>(&answer)) {
            throw *error;
        }
        if (const auto* failure = std::get_if<std::exception_ptr>(&answer)) {
            std::rethrow_exception(*failure);
        }
        co_return std::get<TaskExtractionResult>(answer);
    }
};

class FakeSessionRecorder final : public CaptureSessionRecording {
public:
    // "begin <surface>", "complete", "cancel", "fail", in call order.
    QStringList calls;

    // The identifiers are new each time and are not compared later: `calls` shows the order of
    // steps, not which session they belong to.
    QUuid beginCaptureSession(const QString& surface, const QDateTime&) override
    {
        calls << QStringLiteral("begin ") + surface;
        return QUuid::createUuid();
    }
    void completeCaptureSession(const QUuid&, const QDateTime&, quint32, const QRectF&) override
    {
        calls << QStringLiteral("complete");
    }
    void cancelCaptureSession(const QUuid&, const QDateTime&) override { calls << QStringLiteral("cancel"); }
    void failCaptureSession(const QUuid&, const QDateTime&) override { calls << QStringLiteral("fail"); }
};

class FixedScreens final : public ScreenSnapshotSource {
public:
    // Read on each screens() call, so a test may fill it after handing the object over.
    std::vector<ScreenDescription> described;
    std::vector<ScreenDescription> screens() const override { return described; }
    QPoint cursorPosition() const override { return {}; }
    QImage snapshot(quint32) override { return {}; }
};

// Everything a capture road needs, as fakes, with a task store and settings in memory.
struct FakeCaptureWorld {
    FakeSelection selection;
    FakeRecognition recognition;
    FakeAI ai;
    FakeSessionRecorder sessions;
    RecordingTelemetry telemetry;
    FakeClock clock;
    // Members are built in the order of declaration: `settings` needs `defaults`, and `tasks`
    // needs `clock`, so those two must stay above them.
    std::shared_ptr<UserDefaults> defaults;
    LocalSettingsStore settings;
    TaskStore tasks;
    QStringList flightReasons;
    int privacyRequests = 0;

    explicit FakeCaptureWorld(std::shared_ptr<UserDefaults> userDefaults)
        : defaults(std::move(userDefaults)), settings(defaults), tasks(TodoTaskList{}, nullptr, {}, clock)
    {
    }

    // The result points into this object and its callbacks capture `this`, so the world must
    // outlive whatever uses it and must not move.
    CapturePipelineServices services(PrivacyLogger logger = {})
    {
        CapturePipelineServices services;
        services.selection = &selection;
        services.recognition = &recognition;
        services.sessionRecorder = &sessions;
        services.review = {
            &ai, &tasks, &settings, &telemetry, std::move(logger), &clock, [this](const QString& reason) {
                flightReasons << reason;
            }};
        services.openScreenRecordingSettings = [this] { ++privacyRequests; };
        return services;
    }
};

} // namespace vellomark::test
