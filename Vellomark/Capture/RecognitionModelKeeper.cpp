#include "Capture/RecognitionModelKeeper.h"

#include "Core/BackgroundWork.h"

#include <QFutureWatcher>

#include <utility>

namespace vellomark {

RecognitionModelKeeper::Hold::Hold(Hold&& other) noexcept : keeper_(std::exchange(other.keeper_, nullptr))
{
}

RecognitionModelKeeper::Hold& RecognitionModelKeeper::Hold::operator=(Hold&& other) noexcept
{
    if (this != &other) {
        end();
        keeper_ = std::exchange(other.keeper_, nullptr);
    }
    return *this;
}

RecognitionModelKeeper::Hold::~Hold()
{
    end();
}

void RecognitionModelKeeper::Hold::end()
{
    if (RecognitionModelKeeper* keeper = std::exchange(keeper_, nullptr)) {
        keeper->endHold();
    }
}

RecognitionModelKeeper::RecognitionModelKeeper(std::shared_ptr<TextRecognitionEngine> engine, Clock& clock,
                                               std::chrono::milliseconds releaseAfterIdle,
                                               PrivacyLogger logger, QObject* parent)
    : QObject(parent), engine_(std::move(engine)), clock_(clock), releaseAfterIdle_(releaseAfterIdle),
      logger_(std::move(logger))
{
}

RecognitionModelKeeper::~RecognitionModelKeeper() = default;

void RecognitionModelKeeper::prepare()
{
    wanted_ = true;
    if (holds_ == 0) {
        restartIdleTimer();
    }
    settle();
}

RecognitionModelKeeper::Hold RecognitionModelKeeper::hold()
{
    ++holds_;
    idleTimer_.reset();
    wanted_ = true;
    settle();
    return Hold(this);
}

void RecognitionModelKeeper::endHold()
{
    if (holds_ > 0 && --holds_ == 0) {
        restartIdleTimer();
    }
}

void RecognitionModelKeeper::restartIdleTimer()
{
    // The release may come a little late; nothing waits for it.
    idleTimer_ = clock_.scheduleWithTolerance(releaseAfterIdle_, std::chrono::seconds(30),
                                              [this] { releaseWhenIdle(); });
}

void RecognitionModelKeeper::releaseWhenIdle()
{
    idleTimer_.reset();
    if (holds_ > 0) {
        return;
    }
    wanted_ = false;
    settle();
}

void RecognitionModelKeeper::settle()
{
    if (busy_ || wanted_ == loaded_) {
        return;
    }
    busy_ = true;
    const bool load = wanted_;
    auto work = runInBackground([engine = engine_, load] {
        try {
            if (load) {
                return engine->loadModels();
            }
            engine->releaseModels();
            return true;
        } catch (...) {
            // Nothing is known to be in memory; the next capture's recognition loads again.
            return false;
        }
    });
    // The watcher goes with the keeper: a load that ends after the keeper is gone reports to
    // nobody, and no continuation is left waiting for an event loop that has stopped.
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, load] {
        const bool succeeded = watcher->result();
        watcher->deleteLater();
        finishSettling(load, succeeded);
    });
    watcher->setFuture(work);
}

void RecognitionModelKeeper::finishSettling(bool load, bool succeeded)
{
    busy_ = false;
    if (load) {
        loaded_ = succeeded;
        if (succeeded) {
            logger_.info(QStringLiteral("ocr_models_loaded"));
            emit modelsLoaded();
        } else {
            // The next capture tries again; its recognition reports the failure.
            wanted_ = false;
            logger_.error(QStringLiteral("ocr_models_unavailable"));
        }
    } else {
        loaded_ = false;
        logger_.info(QStringLiteral("ocr_models_released"));
        emit modelsReleased();
    }
    settle();
}

} // namespace vellomark
