#include "Platform/ChildProcess.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vellomark {

namespace {

// Without a process file descriptor (an old kernel) a wait looks at the child this often.
constexpr int kFallbackPollMs = 10;

int openPidFileDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    // Close-on-exec by itself.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    static_cast<void>(pid);
    return -1;
#endif
}

int millisecondsUntil(ChildProcess::Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ChildProcess::Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left + 1, 60'000));
}

} // namespace

struct ChildProcess::State {
    State(pid_t pid, bool group) : pid(pid), pidfd(openPidFileDescriptor(pid)), group(group) {}
    ~State()
    {
        if (pidfd >= 0) {
            ::close(pidfd);
        }
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Reaps the child if it has ended; true once it was reaped, here or before.
    bool reapIfEnded()
    {
        std::lock_guard lock(mutex);
        while (!reaped) {
            int result = 0;
            const pid_t done = ::waitpid(pid, &result, WNOHANG);
            if (done == pid) {
                reaped = true;
                status = result;
            } else if (done < 0 && errno == EINTR) {
                continue;
            } else if (done < 0 && errno == ECHILD) {
                // Not ours to wait for any more: nothing is left of it.
                reaped = true;
            } else {
                return false;
            }
        }
        return true;
    }

    const pid_t pid;
    const int pidfd;
    const bool group;
    std::mutex mutex;
    bool reaped = false;
    std::optional<int> status;
};

namespace {

// Reaps every child as soon as it ends, whoever owns it and whether the owner waits for it
// or not. One thread for the process, started with the first child; it waits on the
// children's process file descriptors and lives until the process ends.
class Reaper {
public:
    static Reaper& shared()
    {
        // Never destroyed: its thread may still wait when the process ends.
        static Reaper* const reaper = new Reaper;
        return *reaper;
    }

    void watch(std::shared_ptr<ChildProcess::State> child)
    {
        std::lock_guard lock(mutex_);
        if (!started_) {
            if (wake_ < 0) {
                return;
            }
            try {
                std::thread([this] { run(); }).detach();
            } catch (const std::system_error&) {
                // No thread: the owner's own waits reap the child.
                return;
            }
            started_ = true;
        }
        watched_.push_back(std::move(child));
        const eventfd_t one = 1;
        ::eventfd_write(wake_, one);
    }

private:
    Reaper() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    void run()
    {
        for (;;) {
            std::vector<std::shared_ptr<ChildProcess::State>> watched;
            {
                std::lock_guard lock(mutex_);
                watched = watched_;
            }
            std::vector<pollfd> fds{{wake_, POLLIN, 0}};
            for (const auto& child : watched) {
                fds.push_back({child->pidfd, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                continue;
            }
            if (fds[0].revents != 0) {
                eventfd_t ignored = 0;
                ::eventfd_read(wake_, &ignored);
            }
            std::vector<ChildProcess::State*> gone;
            for (std::size_t index = 0; index < watched.size(); ++index) {
                if (fds[index + 1].revents != 0 && watched[index]->reapIfEnded()) {
                    gone.push_back(watched[index].get());
                }
            }
            std::lock_guard lock(mutex_);
            std::erase_if(watched_, [&gone](const auto& child) {
                return std::find(gone.begin(), gone.end(), child.get()) != gone.end();
            });
        }
    }

    std::mutex mutex_;
    const int wake_;
    bool started_ = false;
    std::vector<std::shared_ptr<ChildProcess::State>> watched_;
};

} // namespace

ChildProcess::ChildProcess(std::shared_ptr<State> state) : state_(std::move(state))
{
}

std::unique_ptr<ChildProcess> ChildProcess::start(const Options& options, int* error)
{
    const QByteArray path = QFile::encodeName(options.program);
    std::vector<QByteArray> argumentBytes{path};
    for (const QString& argument : options.arguments) {
        argumentBytes.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& argument : argumentBytes) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    // The descriptors are first copied above every number the child gets, so that no move
    // overwrites a descriptor still to be moved; the copies close in the child.
    int highest = STDERR_FILENO;
    bool given[3] = {false, false, false};
    for (const auto& [ours, theirs] : options.descriptors) {
        highest = std::max(highest, theirs);
        if (theirs >= STDIN_FILENO && theirs <= STDERR_FILENO) {
            given[theirs] = true;
        }
    }
    std::vector<int> copies;
    int failure = 0;
    for (const auto& descriptor : options.descriptors) {
        const int copy = ::fcntl(descriptor.first, F_DUPFD_CLOEXEC, highest + 1);
        if (copy < 0) {
            failure = errno;
            break;
        }
        copies.push_back(copy);
    }

    pid_t pid = -1;
    if (failure == 0) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Never this process's own: a child that writes without end would fill the
        // application's output (a journal, a file it was redirected to) until it is killed.
        for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            if (!given[standard]) {
                posix_spawn_file_actions_addopen(&actions, standard, "/dev/null",
                                                 standard == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
            }
        }
        for (std::size_t index = 0; index < copies.size(); ++index) {
            posix_spawn_file_actions_adddup2(&actions, copies[index], options.descriptors[index].second);
        }
        posix_spawn_file_actions_addclosefrom_np(&actions, highest + 1);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t signalSet;
        sigemptyset(&signalSet);
        posix_spawnattr_setsigmask(&attributes, &signalSet);
        sigfillset(&signalSet);
        posix_spawnattr_setsigdefault(&attributes, &signalSet);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (options.ownProcessGroup) {
            posix_spawnattr_setpgroup(&attributes, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        posix_spawnattr_setflags(&attributes, flags);
        failure = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    for (const int copy : copies) {
        ::close(copy);
    }
    if (failure != 0) {
        if (error != nullptr) {
            *error = failure;
        }
        return nullptr;
    }
    auto state = std::make_shared<State>(pid, options.ownProcessGroup);
    if (state->pidfd >= 0) {
        Reaper::shared().watch(state);
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

ChildProcess::~ChildProcess()
{
    if (!hasEnded()) {
        kill(Clock::now() + kReapLimit);
    }
}

pid_t ChildProcess::pid() const
{
    return state_->pid;
}

void ChildProcess::signal(int signal)
{
    std::lock_guard lock(state_->mutex);
    if (state_->group) {
        ::kill(-state_->pid, signal);
    } else if (!state_->reaped) {
        ::kill(state_->pid, signal);
    }
}

bool ChildProcess::hasEnded()
{
    return state_->reapIfEnded();
}

bool ChildProcess::waitForExit(Clock::time_point deadline)
{
    for (;;) {
        if (state_->reapIfEnded()) {
            return true;
        }
        const int left = millisecondsUntil(deadline);
        if (left == 0) {
            return false;
        }
        if (state_->pidfd >= 0) {
            pollfd ended{state_->pidfd, POLLIN, 0};
            ::poll(&ended, 1, left);
        } else {
            ::poll(nullptr, 0, std::min(left, kFallbackPollMs));
        }
    }
}

bool ChildProcess::kill(Clock::time_point deadline)
{
    signal(SIGKILL);
    return waitForExit(deadline);
}

std::optional<int> ChildProcess::status() const
{
    std::lock_guard lock(state_->mutex);
    return state_->status;
}

} // namespace vellomark
