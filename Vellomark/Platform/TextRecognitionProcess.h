#pragma once

#include "Platform/TextRecognitionEngine.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <sys/types.h>

namespace vellomark {

// The recognition engine in a process of its own, started for the models and ended when
// they are released. Tesseract and its forty libraries never enter the application: what
// they load (code, models, the allocator's pools of the threads that used them) goes with
// the process, where in the application much of it stayed resident after the models were
// freed. The process is the program `program`, which reads requests from file descriptor 3
// (see TextRecognitionWire); one call works with it at a time.
//
// The process is a peer that may stop answering. Every wait on it has a deadline, and one
// that misses it is killed (SIGKILL) and reaped; the next call starts a fresh one. No lock
// is held while a call waits on the process: a release, the shutdown at quit and a call
// that gives up never wait on a process that hangs.
class TextRecognitionProcess final : public TextRecognitionEngine {
public:
    struct Limits {
        // How long the process may take to load the models.
        std::chrono::milliseconds loadTimeLimit{30'000};
        // How long a recognition may take when its caller never asks it to stop.
        std::chrono::milliseconds recognitionTimeLimit{120'000};
        // How long a process asked to stop (a recognition told to stop, a process whose
        // models are released) has before it is killed.
        std::chrono::milliseconds stopGrace{2'000};
        // How long a message may take to pass once it is under way: a request to be taken
        // by the process, an answer's body to follow its header.
        std::chrono::milliseconds exchangeTimeLimit{5'000};
        // How often a wait asks its caller whether to stop.
        std::chrono::milliseconds stopPollInterval{20};
    };

    explicit TextRecognitionProcess(QString program);
    TextRecognitionProcess(QString program, QStringList arguments, Limits limits);
    ~TextRecognitionProcess() override;
    TextRecognitionProcess(const TextRecognitionProcess&) = delete;
    TextRecognitionProcess& operator=(const TextRecognitionProcess&) = delete;

    // Starts the process unless it runs and has it load the models. False when it cannot be
    // started, finds no language data or does not answer in time.
    bool loadModels() override;
    // Ends the idle process: it gets the end of its input and a short grace to exit, then
    // SIGKILL. A process that a call works with ends when the call is over.
    void releaseModels() override;
    // Starts the process and has it load the models when they are not in place, then hands
    // it the image. A process that ends, answers nonsense or misses a deadline during the
    // call is a failure and is killed; the next call starts another. Throws Unavailable
    // when the program cannot be started.
    std::optional<std::vector<RecognizedLine>> recognize(const TextRecognitionRequest& request,
                                                         const std::function<bool()>& shouldCancel) override;

    // The application quits: kills the process at once, whatever it does, and refuses every
    // later call. A call under way returns at once.
    void shutDown();

    // Whether the process runs, holding the models once they are loaded.
    bool isRunning() const;
    // The process's id while it runs, else -1.
    pid_t processId() const;

private:
    struct Worker;
    enum class Use { None, Loading, Recognizing };

    // The process to work with, started when there is none, for the caller's sole use until
    // finish(). Nothing when `shouldCancel` said to stop while another call had it.
    std::shared_ptr<Worker> acquire(Use use, const std::function<bool()>& shouldCancel);
    // The call is over; a worker that failed is ended.
    void finish(const std::shared_ptr<Worker>& worker, bool failed);
    // Loads the models in `worker` when they are not loaded. Throws TextRecognitionFailure;
    // false when `shouldCancel` stopped the load.
    bool loadIn(Worker& worker, const std::function<bool()>& shouldCancel);

    QString program_;
    QStringList arguments_;
    Limits limits_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::shared_ptr<Worker> worker_;
    Use use_ = Use::None;
    bool releaseWhenFree_ = false;
    bool shutDown_ = false;
};

} // namespace vellomark
