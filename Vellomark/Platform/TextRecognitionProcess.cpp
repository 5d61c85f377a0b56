#include "Platform/TextRecognitionProcess.h"

#include "Platform/ChildProcess.h"
#include "Platform/FreedMemory.h"
#include "Platform/TextRecognitionWire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace vellomark {

namespace {

using Clock = ChildProcess::Clock;
using Transfer = TextRecognitionWire::Transfer;

// The process's end of the socket, as the program expects it.
constexpr int kChannel = 3;

std::string detail(const QByteArray& body, const char* fallback)
{
    return body.isEmpty() ? std::string(fallback) : body.toStdString();
}

TextRecognitionFailure failed(const char* detail)
{
    return {TextRecognitionFailure::Kind::Failed, detail};
}

// How a wait for the process's answer ended.
enum class Answer {
    Received,
    // The caller asked to stop and the process did not answer within its grace.
    Stopped,
    // No answer within the time limit.
    TimedOut,
    // The process has gone.
    Ended,
    // An answer too large, or one whose body did not follow its header in time.
    Refused,
};

} // namespace

struct TextRecognitionProcess::Worker {
    Worker(std::unique_ptr<ChildProcess> process, int socket) : process(std::move(process)), socket(socket) {}
    ~Worker() { closeSocket(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void closeSocket()
    {
        if (socket >= 0) {
            ::close(socket);
            socket = -1;
        }
    }

    // Kills the process; its reaping is left to whoever ends the worker.
    void breakOff()
    {
        broken = true;
        process->signal(SIGKILL);
    }

    // The process gets the end of its input and `grace` to exit, then SIGKILL.
    void end(std::chrono::milliseconds grace)
    {
        closeSocket();
        if (!process->waitForExit(Clock::now() + grace)) {
            process->kill(Clock::now() + ChildProcess::kReapLimit);
        }
    }

    const std::unique_ptr<ChildProcess> process;
    int socket;
    bool loaded = false;
    // It failed or was killed: it is ended when its call is over.
    bool broken = false;
};

namespace {

struct Waited {
    Answer answer;
    // The caller asked to stop during the wait.
    bool cancelled;
};

} // namespace

TextRecognitionProcess::TextRecognitionProcess(QString program)
    : TextRecognitionProcess(std::move(program), {}, Limits{})
{
}

TextRecognitionProcess::TextRecognitionProcess(QString program, QStringList arguments, Limits limits)
    : program_(std::move(program)), arguments_(std::move(arguments)), limits_(limits)
{
}

TextRecognitionProcess::~TextRecognitionProcess()
{
    shutDown();
}

bool TextRecognitionProcess::isRunning() const
{
    return processId() > 0;
}

pid_t TextRecognitionProcess::processId() const
{
    std::lock_guard lock(mutex_);
    return worker_ && !worker_->process->hasEnded() ? worker_->process->pid() : -1;
}

std::shared_ptr<TextRecognitionProcess::Worker>
TextRecognitionProcess::acquire(Use use, const std::function<bool()>& shouldCancel)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (shutDown_) {
            throw TextRecognitionFailure(TextRecognitionFailure::Kind::Unavailable, "the application quits");
        }
        if (use_ == Use::None) {
            break;
        }
        if (shouldCancel && shouldCancel()) {
            // Nothing but the warm-up waits for a load on its own: one that keeps a caller
            // past its limit is given up with it, so that the next call finds a fresh process.
            if (use_ == Use::Loading && worker_) {
                worker_->breakOff();
            }
            return nullptr;
        }
        freed_.wait_for(lock, limits_.stopPollInterval);
    }
    use_ = use;
    if (worker_ && !worker_->process->hasEnded()) {
        return worker_;
    }
    // None yet, or one that ended by itself (and was reaped then): a fresh one.
    std::shared_ptr<Worker> gone = std::move(worker_);
    lock.unlock();
    gone.reset();
    // The captures around the recognitions read whole screens (8 MB each at 1920 by 1080),
    // partly on Qt's X connection thread; their memory is to go back once they are over.
    FreedMemory::keepThresholdsFixed();
    std::shared_ptr<Worker> fresh;
    std::string failure;
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        failure = std::string("no socket for the text recognition process: ") + std::strerror(errno);
    } else {
        int error = 0;
        auto process = ChildProcess::start({program_, arguments_, {{ends[1], kChannel}}, false}, &error);
        ::close(ends[1]);
        if (process) {
            fresh = std::make_shared<Worker>(std::move(process), ends[0]);
        } else {
            ::close(ends[0]);
            failure = "the text recognition process could not be started: " + program_.toStdString() + " (" +
                      std::strerror(error) + ")";
        }
    }
    lock.lock();
    if (fresh && !shutDown_) {
        worker_ = fresh;
        return fresh;
    }
    use_ = Use::None;
    lock.unlock();
    freed_.notify_all();
    if (fresh) {
        fresh->process->kill(Clock::now() + ChildProcess::kReapLimit);
        failure = "the application quits";
    }
    throw TextRecognitionFailure(TextRecognitionFailure::Kind::Unavailable, failure);
}

void TextRecognitionProcess::finish(const std::shared_ptr<Worker>& worker, bool failed)
{
    bool release = false;
    bool broken = failed || worker->broken;
    {
        std::lock_guard lock(mutex_);
        use_ = Use::None;
        release = std::exchange(releaseWhenFree_, false);
        if (worker_ != worker) {
            // Taken by the shutdown, which killed it.
            broken = true;
        } else if (broken || release) {
            worker_.reset();
        }
    }
    freed_.notify_all();
    if (broken) {
        worker->closeSocket();
        worker->process->kill(Clock::now() + ChildProcess::kReapLimit);
    } else if (release) {
        worker->end(limits_.stopGrace);
    }
}

namespace {

// Waits for the process's next answer until `deadline`, asking `shouldCancel` between
// looks; once it says to stop, the process gets `stopGrace` more (and the stop message
// when `sendStop`). A process that does not answer in time, or answers what cannot be an
// answer, is killed.
template <typename Worker>
Waited awaitAnswer(Worker& worker, Clock::time_point deadline, const std::function<bool()>& shouldCancel,
                   bool sendStop, const TextRecognitionProcess::Limits& limits, char* kind, QByteArray* body)
{
    bool cancelled = false;
    const auto broken = [&worker, &cancelled](Answer answer) {
        worker.breakOff();
        // Whatever went wrong after a stop, the caller's answer is that it stopped.
        return Waited{cancelled ? Answer::Stopped : answer, cancelled};
    };
    for (;;) {
        if (!cancelled && shouldCancel && shouldCancel()) {
            cancelled = true;
            deadline = std::min(deadline, Clock::now() + limits.stopGrace);
            if (sendStop && TextRecognitionWire::send(worker.socket, TextRecognitionWire::kStop, {},
                                                      deadline) != Transfer::Done) {
                return broken(Answer::Stopped);
            }
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return broken(Answer::TimedOut);
        }
        auto wait = std::min<std::chrono::milliseconds>(left, std::chrono::seconds(60));
        if (shouldCancel && !cancelled) {
            wait = std::min(wait, limits.stopPollInterval);
        }
        pollfd readable{worker.socket, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR) {
            return broken(Answer::Ended);
        }
        if (ready > 0) {
            switch (TextRecognitionWire::receive(worker.socket, kind, body,
                                                 TextRecognitionWire::kMaximumAnswerSize,
                                                 Clock::now() + limits.exchangeTimeLimit)) {
            case Transfer::Done:
                return {Answer::Received, cancelled};
            case Transfer::Ended:
                return broken(Answer::Ended);
            case Transfer::TooLarge:
            case Transfer::TimedOut:
                return broken(Answer::Refused);
            }
        }
    }
}

const char* meaning(Answer answer)
{
    switch (answer) {
    case Answer::TimedOut:
        return "the text recognition process did not answer in time";
    case Answer::Refused:
        return "the text recognition process answered nonsense";
    case Answer::Received:
    case Answer::Stopped:
    case Answer::Ended:
        break;
    }
    return "the text recognition process ended";
}

} // namespace

bool TextRecognitionProcess::loadIn(Worker& worker, const std::function<bool()>& shouldCancel)
{
    if (worker.loaded) {
        return true;
    }
    if (TextRecognitionWire::send(worker.socket, TextRecognitionWire::kLoad, {},
                                  Clock::now() + limits_.exchangeTimeLimit) != Transfer::Done) {
        worker.breakOff();
        throw failed("the text recognition process ended");
    }
    char kind = 0;
    QByteArray body;
    const Waited waited =
        awaitAnswer(worker, Clock::now() + limits_.loadTimeLimit, shouldCancel, false, limits_, &kind, &body);
    if (waited.answer == Answer::Stopped) {
        return false;
    }
    if (waited.answer != Answer::Received) {
        throw failed(meaning(waited.answer));
    }
    if (kind == TextRecognitionWire::kUnavailable) {
        // Nothing to keep it for: the next call starts another and tries again.
        worker.breakOff();
        throw TextRecognitionFailure(TextRecognitionFailure::Kind::Unavailable,
                                     detail(body, "the language data could not be loaded"));
    }
    if (kind != TextRecognitionWire::kDone) {
        worker.breakOff();
        throw failed("the text recognition process answered nonsense");
    }
    worker.loaded = true;
    return !waited.cancelled;
}

bool TextRecognitionProcess::loadModels()
{
    std::shared_ptr<Worker> worker;
    try {
        worker = acquire(Use::Loading, {});
    } catch (const TextRecognitionFailure&) {
        return false;
    }
    bool loaded = false;
    try {
        loaded = loadIn(*worker, {});
    } catch (const TextRecognitionFailure&) {
        loaded = false;
    }
    finish(worker, !loaded);
    return loaded;
}

void TextRecognitionProcess::releaseModels()
{
    std::shared_ptr<Worker> idle;
    {
        std::lock_guard lock(mutex_);
        if (use_ != Use::None) {
            releaseWhenFree_ = true;
        } else {
            idle = std::move(worker_);
        }
    }
    if (idle) {
        idle->end(limits_.stopGrace);
    }
    // The models went with the process; what this side used around the captures (images,
    // panels, answers) is free by now and goes back as well.
    FreedMemory::returnToSystem();
}

void TextRecognitionProcess::shutDown()
{
    std::shared_ptr<Worker> worker;
    bool inUse = false;
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        worker = std::move(worker_);
        inUse = use_ != Use::None;
    }
    freed_.notify_all();
    if (!worker) {
        return;
    }
    if (inUse) {
        // Its call sees the end at once and reaps it.
        worker->breakOff();
    } else {
        worker->closeSocket();
        worker->process->kill(Clock::now() + ChildProcess::kReapLimit);
    }
}

std::optional<std::vector<RecognizedLine>>
TextRecognitionProcess::recognize(const TextRecognitionRequest& request,
                                  const std::function<bool()>& shouldCancel)
{
    const std::shared_ptr<Worker> worker = acquire(Use::Recognizing, shouldCancel);
    if (!worker) {
        return std::nullopt;
    }
    // However the call ends, the process is free again (or ended) afterwards.
    struct Finish {
        TextRecognitionProcess* self;
        const std::shared_ptr<Worker>& worker;
        ~Finish() { self->finish(worker, false); }
    } finishing{this, worker};

    if (!loadIn(*worker, shouldCancel) || (shouldCancel && shouldCancel())) {
        return std::nullopt;
    }
    if (TextRecognitionWire::send(worker->socket, TextRecognitionWire::kRecognize,
                                  TextRecognitionWire::encodeRequest(request),
                                  Clock::now() + limits_.exchangeTimeLimit) != Transfer::Done) {
        worker->breakOff();
        throw failed("the text recognition process ended");
    }
    char kind = 0;
    QByteArray body;
    const Waited waited = awaitAnswer(*worker, Clock::now() + limits_.recognitionTimeLimit, shouldCancel,
                                      true, limits_, &kind, &body);
    if (waited.answer == Answer::Stopped) {
        return std::nullopt;
    }
    if (waited.answer != Answer::Received) {
        throw failed(meaning(waited.answer));
    }
    switch (kind) {
    case TextRecognitionWire::kDone: {
        auto lines = TextRecognitionWire::decodeLines(body);
        if (!lines) {
            worker->breakOff();
            throw failed("the text recognition process answered nonsense");
        }
        // A run asked to stop has no usable result, even one that finished first.
        if (waited.cancelled || (shouldCancel && shouldCancel())) {
            return std::nullopt;
        }
        return lines;
    }
    case TextRecognitionWire::kStopped:
        return std::nullopt;
    case TextRecognitionWire::kUnavailable:
        throw TextRecognitionFailure(TextRecognitionFailure::Kind::Unavailable,
                                     detail(body, "no language data"));
    case TextRecognitionWire::kFailed:
        throw failed(detail(body, "recognition failed").c_str());
    default:
        worker->breakOff();
        throw failed("the text recognition process answered nonsense");
    }
}

} // namespace vellomark
