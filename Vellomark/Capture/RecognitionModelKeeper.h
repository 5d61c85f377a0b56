#pragma once

#include "Core/Clock.h"
#include "Core/PrivacyLogger.h"
#include "Platform/TextRecognitionEngine.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

namespace vellomark {

// Keeps the recognition models in memory only around captures. The application starts
// without them; they load on a worker thread as soon as a capture is about to need them
// (the capture hot key, a capture request, the capture page coming up), which the user's
// drag of a region hides, and they are released once no capture has come for
// kReleaseAfterIdle. A capture that runs holds them, however long the user takes.
//
// Loading and releasing run one at a time, in the order asked for, so a release still
// running when the next capture comes is followed by a fresh load. A recognition that
// starts before the models are in place loads them itself (or waits for the load under
// way). GUI thread.
class RecognitionModelKeeper final : public QObject {
    Q_OBJECT
public:
    // Long enough for a burst of captures with their reviews in between to find the models
    // in place; short enough that memory is handed back soon after the burst. A load after
    // a release costs a fraction of a second of one core, mostly hidden behind the drag.
    static constexpr std::chrono::minutes kReleaseAfterIdle{5};

    // Keeps the models while it lives; movable, and harmless once the keeper is gone.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();

    private:
        friend class RecognitionModelKeeper;
        explicit Hold(RecognitionModelKeeper* keeper) : keeper_(keeper) {}
        void end();

        QPointer<RecognitionModelKeeper> keeper_;
    };

    RecognitionModelKeeper(std::shared_ptr<TextRecognitionEngine> engine, Clock& clock,
                           std::chrono::milliseconds releaseAfterIdle = kReleaseAfterIdle,
                           PrivacyLogger logger = {}, QObject* parent = nullptr);
    ~RecognitionModelKeeper() override;

    // A capture is about to need the models: loads them unless they are loaded or loading,
    // and counts the idle time again from now.
    void prepare();
    // A capture runs: loads the models like prepare() and keeps them until the hold ends;
    // the idle time counts from then.
    [[nodiscard]] Hold hold();

    // Whether the models are in memory (as far as the last finished load or release says).
    bool isLoaded() const { return loaded_; }
    // Whether a load or a release is running on the worker.
    bool isBusy() const { return busy_; }

signals:
    // A load or a release finished; for tests and benchmarks.
    void modelsLoaded();
    void modelsReleased();

private:
    void endHold();
    void restartIdleTimer();
    void releaseWhenIdle();
    // Starts the load or release that brings the models where they are wanted, unless one
    // is running (its end calls this again).
    void settle();
    void finishSettling(bool load, bool succeeded);

    std::shared_ptr<TextRecognitionEngine> engine_;
    Clock& clock_;
    std::chrono::milliseconds releaseAfterIdle_;
    PrivacyLogger logger_;
    std::unique_ptr<ClockTimer> idleTimer_;
    int holds_ = 0;
    bool wanted_ = false;
    bool loaded_ = false;
    bool busy_ = false;
};

} // namespace vellomark
