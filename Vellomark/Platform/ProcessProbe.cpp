#include "Platform/ProcessProbe.h"

#include "Platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vellomark {

namespace {

using Clock = ChildProcess::Clock;

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

// The program's output while it runs; the exit is watched by ChildProcess, which this
// polls between reads.
class Output {
public:
    explicit Output(int fd) : fd_(fd) {}
    ~Output()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Reads output until the child was reaped or `deadline`; true once it was reaped.
    bool readUntilExit(ChildProcess& child, Clock::time_point deadline, QByteArray& output,
                       qsizetype maximumBytes)
    {
        constexpr int kExitPollMs = 10;
        for (;;) {
            if (child.hasEnded()) {
                drain(output, maximumBytes, deadline);
                return true;
            }
            const int wait = remainingMs(deadline);
            if (wait == 0 && Clock::now() >= deadline) {
                return false;
            }
            if (fd_ < 0) {
                // Nothing more to read: only the exit is awaited.
                return child.waitForExit(deadline);
            }
            pollfd readable{fd_, POLLIN, 0};
            if (::poll(&readable, 1, std::min(wait, kExitPollMs)) > 0) {
                readOnce(output, maximumBytes);
            }
        }
    }

private:
    // Reads what is there; false at the end of the output.
    bool readOnce(QByteArray& output, qsizetype maximumBytes)
    {
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            const qsizetype room = maximumBytes - output.size();
            if (room > 0) {
                output.append(buffer, std::min<qsizetype>(room, n));
            }
            return true;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            return true;
        }
        ::close(fd_);
        fd_ = -1;
        return false;
    }

    // After the exit: what is left in the pipe, until its end or the deadline (a child of
    // the program may still hold the pipe open).
    void drain(QByteArray& output, qsizetype maximumBytes, Clock::time_point deadline)
    {
        while (fd_ >= 0) {
            pollfd readable{fd_, POLLIN, 0};
            if (::poll(&readable, 1, remainingMs(deadline)) <= 0) {
                return;
            }
            readOnce(output, maximumBytes);
        }
    }

    int fd_;
};

} // namespace

ProcessProbe::Result ProcessProbe::run(const QString& program, const QStringList& arguments, Limits limits)
{
    Result result;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return result;
    }
    // The child's end is blocking.
    ::fcntl(pipeFds[1], F_SETFL, 0);
    ChildProcess::Options options{program, arguments, {{pipeFds[1], 1}, {pipeFds[1], 2}}, true};
    std::unique_ptr<ChildProcess> child = ChildProcess::start(options);
    ::close(pipeFds[1]);
    Output output(pipeFds[0]);
    if (!child) {
        return result;
    }

    const Clock::time_point deadline = Clock::now() + limits.timeLimit;
    if (!output.readUntilExit(*child, deadline, result.output, limits.maximumOutputBytes)) {
        child->signal(SIGTERM);
        QByteArray ignored;
        if (!output.readUntilExit(*child, Clock::now() + limits.terminationGrace, ignored, 0)) {
            child->kill(Clock::now() + ChildProcess::kReapLimit);
        }
        // Whatever the group's other members still do, they go as well.
        child->signal(SIGKILL);
        result.outcome = Result::Outcome::TimedOut;
        return result;
    }
    const int status = child->status().value_or(0);
    if (WIFEXITED(status)) {
        result.outcome = Result::Outcome::Exited;
        result.exitStatus = WEXITSTATUS(status);
    } else {
        result.outcome = Result::Outcome::Signalled;
    }
    return result;
}

} // namespace vellomark
