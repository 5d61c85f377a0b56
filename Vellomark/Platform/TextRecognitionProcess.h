#pragma once

#include "Platform/TextRecognitionEngine.h"

#include <QString>

#include <mutex>

#include <sys/types.h>

namespace vellomark {

// The recognition engine in a process of its own, started for the models and ended when
// they are released. Tesseract and its forty libraries never enter the application: what
// they load (code, models, the allocator's pools of the threads that used them) goes with
// the process, where in the application much of it stayed resident after the models were
// freed. The process is the program `program`, which reads requests from file descriptor 3
// (see TextRecognitionWire); one recognition at a time.
class TextRecognitionProcess final : public TextRecognitionEngine {
public:
    explicit TextRecognitionProcess(QString program);
    ~TextRecognitionProcess() override;
    TextRecognitionProcess(const TextRecognitionProcess&) = delete;
    TextRecognitionProcess& operator=(const TextRecognitionProcess&) = delete;

    // Starts the process unless it runs and has it load the models. False when it cannot be
    // started or finds no language data.
    bool loadModels() override;
    // Ends the process (after a recognition under way) and waits for it.
    void releaseModels() override;
    // Starts the process and has it load the models when they are not in place, then hands
    // it the image. A process that ends during the call is a failure; the next call starts
    // another.
    std::optional<std::vector<RecognizedLine>> recognize(const TextRecognitionRequest& request,
                                                         const std::function<bool()>& shouldCancel) override;

    // Whether the process runs, holding the models once they are loaded.
    bool isRunning() const;
    // The process's id while it runs, else -1.
    pid_t processId() const;

private:
    bool startLocked(QString* failure);
    bool loadLocked(QString* failure);
    void stopLocked();

    QString program_;
    mutable std::mutex mutex_;
    int socket_ = -1;
    pid_t pid_ = -1;
    bool loaded_ = false;
};

} // namespace vellomark
