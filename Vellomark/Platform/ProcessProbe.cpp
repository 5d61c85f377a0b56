#include "Platform/ProcessProbe.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace vellomark {

namespace {

using Clock = std::chrono::steady_clock;

// A child's exit can be waited for with poll() through a process file descriptor; where
// the kernel has none, the wait falls back to short sleeps.
constexpr int kFallbackPollMs = 10;

int pidFileDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    static_cast<void>(pid);
    return -1;
#endif
}

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

class Child {
public:
    Child(pid_t pid, int output) : pid_(pid), output_(output), pidfd_(pidFileDescriptor(pid)) {}
    ~Child()
    {
        if (output_ >= 0) {
            ::close(output_);
        }
        if (pidfd_ >= 0) {
            ::close(pidfd_);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Reads output and watches for the exit until `deadline`; true once the child was reaped.
    bool waitUntil(Clock::time_point deadline, QByteArray& output, qsizetype maximumBytes)
    {
        for (;;) {
            if (reap(false)) {
                drain(output, maximumBytes, deadline);
                return true;
            }
            const int wait = remainingMs(deadline);
            if (wait == 0 && Clock::now() >= deadline) {
                return false;
            }
            pollfd fds[2] = {};
            nfds_t count = 0;
            if (output_ >= 0) {
                fds[count++] = {output_, POLLIN, 0};
            }
            if (pidfd_ >= 0) {
                fds[count++] = {pidfd_, POLLIN, 0};
            }
            const int timeout = (pidfd_ >= 0) ? wait : std::min(wait, kFallbackPollMs);
            const int ready = ::poll(fds, count, timeout);
            if (ready > 0 && output_ >= 0 && fds[0].revents != 0) {
                readOnce(output, maximumBytes);
            }
        }
    }

    // Signals the child's whole process group.
    void signalGroup(int signal) const { ::kill(-pid_, signal); }

    // Waits for the child to end without a limit (after SIGKILL).
    void reapBlocking() { reap(true); }

    int status() const { return status_; }

private:
    bool reap(bool block)
    {
        for (;;) {
            const pid_t done = ::waitpid(pid_, &status_, block ? 0 : WNOHANG);
            if (done == pid_) {
                return true;
            }
            if (done < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
    }

    // Reads what is there; false at the end of the output.
    bool readOnce(QByteArray& output, qsizetype maximumBytes)
    {
        char buffer[4096];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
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
        ::close(output_);
        output_ = -1;
        return false;
    }

    // After the exit: what is left in the pipe, until its end or the deadline (a child of
    // the program may still hold the pipe open).
    void drain(QByteArray& output, qsizetype maximumBytes, Clock::time_point deadline)
    {
        while (output_ >= 0) {
            pollfd fd{output_, POLLIN, 0};
            if (::poll(&fd, 1, remainingMs(deadline)) <= 0) {
                return;
            }
            readOnce(output, maximumBytes);
        }
    }

    pid_t pid_;
    int output_;
    int pidfd_;
    int status_ = 0;
};

} // namespace

ProcessProbe::Result ProcessProbe::run(const QString& program, const QStringList& arguments, Limits limits)
{
    Result result;
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> argumentBytes{path};
    for (const QString& argument : arguments) {
        argumentBytes.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& argument : argumentBytes) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return result;
    }
    // The child's end is blocking.
    ::fcntl(pipeFds[1], F_SETFL, 0);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signalSet;
    sigemptyset(&signalSet);
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    sigfillset(&signalSet);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return result;
    }

    Child child(pid, pipeFds[0]);
    const Clock::time_point deadline = Clock::now() + limits.timeLimit;
    if (!child.waitUntil(deadline, result.output, limits.maximumOutputBytes)) {
        child.signalGroup(SIGTERM);
        QByteArray ignored;
        if (!child.waitUntil(Clock::now() + limits.terminationGrace, ignored, 0)) {
            child.signalGroup(SIGKILL);
            child.reapBlocking();
        }
        // Whatever the group's other members still do, they go as well.
        child.signalGroup(SIGKILL);
        result.outcome = Result::Outcome::TimedOut;
        return result;
    }
    if (WIFEXITED(child.status())) {
        result.outcome = Result::Outcome::Exited;
        result.exitStatus = WEXITSTATUS(child.status());
    } else {
        result.outcome = Result::Outcome::Signalled;
    }
    return result;
}

} // namespace vellomark
