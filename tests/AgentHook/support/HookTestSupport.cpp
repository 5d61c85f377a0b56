#include "HookTestSupport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vellomark::agenthook::test {

namespace {

sockaddr_un unixAddress(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
    return address;
}

void closeIfOpen(int& descriptor)
{
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

// Writes to broken pipes come back as EPIPE in the test process; spawned children get
// the default action back (see runProcess).
void ignoreBrokenPipes()
{
    static const bool done = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
}

bool isLiveListener(const std::string& path)
{
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) {
        return false;
    }
    const sockaddr_un address = unixAddress(path);
    const int result = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const bool live = result == 0 || errno == EAGAIN;
    ::close(probe);
    return live;
}

} // namespace

int bindUnixSocket(const std::string& path)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return -1;
    }
    const sockaddr_un address = unixAddress(path);
    if (path.size() >= sizeof address.sun_path ||
        ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

int listenUnixSocket(const std::string& path)
{
    const int descriptor = bindUnixSocket(path);
    if (descriptor >= 0 && ::listen(descriptor, 64) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

std::string readToEnd(int descriptor, std::size_t limit)
{
    std::string bytes;
    char buffer[8192];
    while (bytes.size() < limit) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

// ---- HookListener

HookListener::HookListener(int listeningSocket, Mode mode) : listening_(listeningSocket), mode_(mode)
{
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        wake_[0] = wake_[1] = -1;
    }
    thread_ = std::thread([this] { run(); });
}

HookListener::~HookListener()
{
    if (wake_[1] >= 0) {
        const char stop = 's';
        (void)!::write(wake_[1], &stop, 1);
    }
    thread_.join();
    closeIfOpen(wake_[0]);
    closeIfOpen(wake_[1]);
    closeIfOpen(listening_);
}

void HookListener::run()
{
    struct Open {
        int descriptor;
        std::string bytes;
    };
    std::vector<Open> open;
    for (;;) {
        std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listening_, POLLIN, 0}};
        for (const auto& connection : open) {
            watched.push_back({connection.descriptor, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (watched[0].revents != 0) {
            break;
        }
        for (std::size_t index = open.size(); index-- > 0;) {
            if (watched[index + 2].revents == 0) {
                continue;
            }
            char buffer[8192];
            const ssize_t count = ::read(open[index].descriptor, buffer, sizeof buffer);
            if (count > 0) {
                open[index].bytes.append(buffer, static_cast<std::size_t>(count));
                continue;
            }
            if (count < 0 && errno == EINTR) {
                continue;
            }
            ::close(open[index].descriptor);
            {
                std::lock_guard lock(mutex_);
                messages_.push_back(std::move(open[index].bytes));
            }
            changed_.notify_all();
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(index));
        }
        if (watched[1].revents != 0) {
            const int connection = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                continue;
            }
            {
                std::lock_guard lock(mutex_);
                ++accepted_;
            }
            if (mode_ == Mode::closeAtOnce) {
                ::close(connection);
            } else {
                open.push_back({connection, {}});
            }
            changed_.notify_all();
        }
    }
    for (auto& connection : open) {
        ::close(connection.descriptor);
    }
}

bool HookListener::waitForMessages(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
}

std::vector<std::string> HookListener::messages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

std::size_t HookListener::acceptedConnections() const
{
    std::lock_guard lock(mutex_);
    return accepted_;
}

// ---- RealSocketPathClaim

RealSocketPathClaim::RealSocketPathClaim()
{
    const uid_t uid = ::getuid();
    directory_ = "/tmp/com.zevk.Vellomark-" + std::to_string(uid);
    path_ = directory_ + "/agent-hook-v1.sock";
    const std::string lockPath = directory_ + ".agent-hook-tests.lock";
    lock_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0) {
        refusal_ = "cannot open the lock file " + lockPath + ": " + std::strerror(errno);
        return;
    }
    while (::flock(lock_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            refusal_ = "cannot lock " + lockPath + ": " + std::strerror(errno);
            return;
        }
    }
    struct stat status {};
    if (::lstat(directory_.c_str(), &status) == 0) {
        if (!S_ISDIR(status.st_mode) || status.st_uid != uid) {
            refusal_ = directory_ + " exists but is not a directory of this user";
            return;
        }
    } else if (::mkdir(directory_.c_str(), 0700) == 0) {
        createdDirectory_ = true;
    } else {
        refusal_ = "cannot create " + directory_ + ": " + std::strerror(errno);
        return;
    }
    if (::lstat(path_.c_str(), &status) == 0) {
        if (!S_ISSOCK(status.st_mode)) {
            refusal_ = path_ + " exists and is no socket";
        } else if (isLiveListener(path_)) {
            refusal_ = "a listener is live at " + path_ + " (a running Vellomark?); leaving it alone";
        } else {
            ::unlink(path_.c_str());
        }
    }
}

RealSocketPathClaim::~RealSocketPathClaim()
{
    if (refusal_.empty()) {
        struct stat status {};
        if (::lstat(path_.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
            ::unlink(path_.c_str());
        }
        if (createdDirectory_) {
            ::rmdir(directory_.c_str());
        }
    }
    if (lock_ >= 0) {
        ::close(lock_);
    }
}

// ---- runProcess

ProcessResult runProcess(const std::vector<std::string>& arguments, const ProcessOptions& options)
{
    ignoreBrokenPipes();
    ProcessResult result;
    int input[2], output[2], error[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(error, O_CLOEXEC) != 0) {
        result.standardError = "pipe failed";
        return result;
    }
    if (options.closedStandardOutput) {
        closeIfOpen(output[0]);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
    for (int descriptor : options.inheritedDescriptors) {
        // Duplicating a descriptor onto itself clears its close-on-exec flag.
        posix_spawn_file_actions_adddup2(&actions, descriptor, descriptor);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &empty);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    ::close(output[1]);
    ::close(error[1]);
    if (spawned != 0) {
        closeIfOpen(input[1]);
        closeIfOpen(output[0]);
        closeIfOpen(error[0]);
        result.standardError = std::string("spawn failed: ") + std::strerror(spawned);
        return result;
    }

    ::fcntl(input[1], F_SETFL, O_NONBLOCK);
    std::size_t written = 0;
    if (options.standardInput.empty() && !options.holdStandardInputOpen) {
        closeIfOpen(input[1]);
    }
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    int* readers[] = {&output[0], &error[0]};
    std::string* sinks[] = {&result.standardOutput, &result.standardError};
    while (output[0] >= 0 || error[0] >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        std::vector<pollfd> watched;
        for (int* reader : readers) {
            watched.push_back({*reader, POLLIN, 0});
        }
        const bool writing = input[1] >= 0 && written < options.standardInput.size();
        watched.push_back({writing ? input[1] : -1, POLLOUT, 0});
        if (::poll(watched.data(), watched.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        for (std::size_t index = 0; index < 2; ++index) {
            if (watched[index].fd < 0 || watched[index].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t count = ::read(*readers[index], buffer, sizeof buffer);
            if (count > 0) {
                sinks[index]->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                closeIfOpen(*readers[index]);
            }
        }
        if (writing && watched[2].revents != 0) {
            const ssize_t count = ::write(input[1], options.standardInput.data() + written,
                                          options.standardInput.size() - written);
            if (count > 0) {
                written += static_cast<std::size_t>(count);
            } else if (count < 0 && errno != EINTR && errno != EAGAIN) {
                closeIfOpen(input[1]); // the process stopped reading
            }
            if (written == options.standardInput.size() && !options.holdStandardInputOpen) {
                closeIfOpen(input[1]);
            }
        }
    }
    closeIfOpen(input[1]);
    closeIfOpen(output[0]);
    closeIfOpen(error[0]);

    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            return result;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

// ---- ForeignUserListener

ForeignUserListener::ForeignUserListener(const std::string& listenerProgram, int boundSocket, uid_t uid)
{
    ignoreBrokenPipes();
    if (::geteuid() != 0) {
        skipReason_ = "running a listener under another user id needs root (setpriv)";
        return;
    }
    const char* setpriv = "/usr/bin/setpriv";
    if (::access(setpriv, X_OK) != 0) {
        skipReason_ = "setpriv is not installed";
        return;
    }
    int control[2], report[2];
    if (::pipe2(control, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        skipReason_ = "pipe failed";
        return;
    }
    const std::string id = std::to_string(uid);
    const std::string descriptor = std::to_string(boundSocket);
    std::vector<std::string> arguments{setpriv,          "--reuid=" + id, "--regid=" + id,
                                       "--clear-groups", listenerProgram, descriptor};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, control[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, boundSocket, boundSocket);
    const int spawned = ::posix_spawn(&pid_, setpriv, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(control[0]);
    ::close(report[1]);
    control_ = control[1];
    report_ = report[0];
    if (spawned != 0) {
        pid_ = -1;
        skipReason_ = std::string("cannot start setpriv: ") + std::strerror(spawned);
        return;
    }
    // The listener reports "ready" once it listens.
    std::string line;
    char c;
    while (line != "ready\n" && ::read(report_, &c, 1) == 1) {
        line += c;
    }
    if (line != "ready\n") {
        skipReason_ = "the foreign-user listener did not start";
    }
}

std::vector<std::size_t> ForeignUserListener::stop()
{
    closeIfOpen(control_);
    std::vector<std::size_t> counts;
    if (report_ >= 0) {
        const std::string text = readToEnd(report_);
        std::size_t start = 0;
        for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
            counts.push_back(std::stoul(text.substr(start, end - start)));
            start = end + 1;
        }
        closeIfOpen(report_);
    }
    if (pid_ > 0) {
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    return counts;
}

ForeignUserListener::~ForeignUserListener()
{
    stop();
}

} // namespace vellomark::agenthook::test
