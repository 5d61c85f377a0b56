#include "Platform/TextRecognitionProcess.h"

#include "Platform/FreedMemory.h"
#include "Platform/TextRecognitionWire.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace vellomark {

namespace {

// The process's end of the socket, as the program expects it.
constexpr int kChannel = 3;
// How often a recognition under way asks whether to stop.
constexpr int kStopPollMilliseconds = 20;

std::string detail(const QByteArray& body, const char* fallback)
{
    return body.isEmpty() ? std::string(fallback) : body.toStdString();
}

} // namespace

TextRecognitionProcess::TextRecognitionProcess(QString program) : program_(std::move(program))
{
}

TextRecognitionProcess::~TextRecognitionProcess()
{
    std::lock_guard lock(mutex_);
    stopLocked();
}

bool TextRecognitionProcess::isRunning() const
{
    std::lock_guard lock(mutex_);
    return pid_ > 0;
}

pid_t TextRecognitionProcess::processId() const
{
    std::lock_guard lock(mutex_);
    return pid_;
}

bool TextRecognitionProcess::startLocked(QString* failure)
{
    if (pid_ > 0) {
        return true;
    }
    // The captures around the recognitions read whole screens (8 MB each at 1920 by 1080),
    // partly on Qt's X connection thread; their memory is to go back once they are over.
    FreedMemory::keepThresholdsFixed();
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        *failure = QStringLiteral("no socket for the text recognition process: %1").arg(std::strerror(errno));
        return false;
    }
    // The process's end becomes its descriptor 3; one that already is 3 is moved first, so
    // that the move clears its close-on-exec flag.
    int theirs = ends[1];
    if (theirs == kChannel) {
        theirs = ::fcntl(ends[1], F_DUPFD_CLOEXEC, kChannel + 1);
        ::close(ends[1]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs, kChannel);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const QByteArray program = program_.toLocal8Bit();
    char* arguments[] = {const_cast<char*>(program.constData()), nullptr};
    pid_t pid = -1;
    const int status =
        theirs < 0 ? errno : ::posix_spawn(&pid, program.constData(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (theirs >= 0) {
        ::close(theirs);
    }
    if (status != 0) {
        ::close(ends[0]);
        *failure = QStringLiteral("the text recognition process could not be started: %1 (%2)")
                       .arg(program_, QString::fromLocal8Bit(std::strerror(status)));
        return false;
    }
    socket_ = ends[0];
    pid_ = pid;
    loaded_ = false;
    return true;
}

bool TextRecognitionProcess::loadLocked(QString* failure)
{
    if (loaded_) {
        return true;
    }
    if (!startLocked(failure)) {
        return false;
    }
    char kind = 0;
    QByteArray body;
    if (!TextRecognitionWire::send(socket_, TextRecognitionWire::kLoad) ||
        !TextRecognitionWire::receive(socket_, &kind, &body)) {
        stopLocked();
        *failure = QStringLiteral("the text recognition process ended");
        return false;
    }
    if (kind != TextRecognitionWire::kDone) {
        // Nothing to keep it for: the next capture starts another and tries again.
        stopLocked();
        *failure = QString::fromStdString(detail(body, "the language data could not be loaded"));
        return false;
    }
    loaded_ = true;
    return true;
}

void TextRecognitionProcess::stopLocked()
{
    if (pid_ <= 0) {
        return;
    }
    // Its end of the socket reads the end of the stream, and the process ends.
    ::close(socket_);
    socket_ = -1;
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    loaded_ = false;
}

bool TextRecognitionProcess::loadModels()
{
    std::lock_guard lock(mutex_);
    QString failure;
    return loadLocked(&failure);
}

void TextRecognitionProcess::releaseModels()
{
    std::lock_guard lock(mutex_);
    stopLocked();
    // The models went with the process; what this side used around the captures (images,
    // panels, answers) is free by now and goes back as well.
    FreedMemory::returnToSystem();
}

std::optional<std::vector<RecognizedLine>>
TextRecognitionProcess::recognize(const TextRecognitionRequest& request,
                                  const std::function<bool()>& shouldCancel)
{
    std::lock_guard lock(mutex_);
    QString failure;
    if (!loadLocked(&failure)) {
        throw TextRecognitionFailure(TextRecognitionFailure::Kind::Unavailable, failure.toStdString());
    }
    if (shouldCancel && shouldCancel()) {
        return std::nullopt;
    }
    auto ended = [this] {
        stopLocked();
        return TextRecognitionFailure(TextRecognitionFailure::Kind::Failed,
                                      "the text recognition process ended");
    };
    if (!TextRecognitionWire::send(socket_, TextRecognitionWire::kRecognize,
                                   TextRecognitionWire::encodeRequest(request))) {
        throw ended();
    }
    bool stopSent = false;
    for (;;) {
        pollfd readable{socket_, POLLIN, 0};
        const int ready = ::poll(&readable, 1, kStopPollMilliseconds);
        if (ready < 0 && errno != EINTR) {
            throw ended();
        }
        if (ready > 0) {
            break;
        }
        if (!stopSent && shouldCancel && shouldCancel()) {
            stopSent = true;
            if (!TextRecognitionWire::send(socket_, TextRecognitionWire::kStop)) {
                throw ended();
            }
        }
    }
    char kind = 0;
    QByteArray body;
    if (!TextRecognitionWire::receive(socket_, &kind, &body)) {
        throw ended();
    }
    switch (kind) {
    case TextRecognitionWire::kDone: {
        // A run asked to stop has no usable result, even one that finished first.
        if (stopSent || (shouldCancel && shouldCancel())) {
            return std::nullopt;
        }
        auto lines = TextRecognitionWire::decodeLines(body);
        if (!lines) {
            stopLocked();
            throw TextRecognitionFailure(TextRecognitionFailure::Kind::Failed,
                                         "the text recognition process answered nonsense");
        }
        return lines;
    }
    case TextRecognitionWire::kStopped:
        return std::nullopt;
    case TextRecognitionWire::kUnavailable:
        throw TextRecognitionFailure(TextRecognitionFailure::Kind::Unavailable,
                                     detail(body, "no language data"));
    case TextRecognitionWire::kFailed:
        throw TextRecognitionFailure(TextRecognitionFailure::Kind::Failed,
                                     detail(body, "recognition failed"));
    default:
        stopLocked();
        throw TextRecognitionFailure(TextRecognitionFailure::Kind::Failed,
                                     "the text recognition process answered nonsense");
    }
}

} // namespace vellomark
