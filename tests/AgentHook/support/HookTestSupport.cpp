/*
 * Serves AF_UNIX stream sockets, runs child processes while capturing their output, and sets up a
 * temporary socket folder named through an environment variable. HookListener starts a thread with
 * one poll loop; finished messages pass to callers under a mutex and condition variable, and the
 * destructor ends the loop through a pipe. runProcess makes three pipes, lets startProcess fork
 * and exec, then polls the pipes and reaps the child against one deadline. Children inherit this
 * process's environment, so a PrivateSocketPath must exist before the process that should see its
 * variable is started.
 */
#include "HookTestSupport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vellomark::agenthook::test {

namespace {

// Copies at most one byte less than sun_path holds, so the last byte stays zero as terminator. A
// longer path is cut here, which is why bindUnixSocket compares the length itself.
sockaddr_un unixAddress(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
    return address;
}

// The -1 written back makes a second call do nothing; runProcess relies on that when its final
// cleanup meets descriptors its loop already closed.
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
    // A function-local static is initialised once, even when several threads arrive together, so
    // the process-wide signal action is set a single time.
    static const bool done = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
}

// Runs in a forked child of a possibly multi-threaded process: system calls only.
[[noreturn]] void becomeUserAndExec(uid_t uid, bool changeUser, const char* program, char* const* argv)
{
    // Groups go first and the user id last: once root's user id is given up, the process may no
    // longer change its groups. The raw calls act on the calling thread alone, whereas the C
    // library's wrappers try to coordinate all threads, which a forked child no longer has.
    if (changeUser &&
        (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, uid, uid, uid) != 0 ||
         ::syscall(SYS_setresuid, uid, uid, uid) != 0)) {
        ::_exit(126);
    }
    ::execve(program, argv, environ);
    ::_exit(127);
}

} // namespace

bool canActAsOtherUsers()
{
    return ::geteuid() == 0;
}

uid_t hookTestUserId()
{
    // As root the id is one above foreignUserId (54321), so the helper and a foreign listener are
    // different users.
    return canActAsOtherUsers() ? 54322 : ::getuid();
}

int bindUnixSocket(const std::string& path)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return -1;
    }
    const sockaddr_un address = unixAddress(path);
    // Equality fails too, because the terminator needs a byte: with the 108-byte sun_path of
    // Linux, 107 characters pass and 108 do not. The test comes before bind(), so a cut path is
    // never bound.
    if (path.size() >= sizeof address.sun_path ||
        ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

int listenUnixSocket(const std::string& path, std::optional<uid_t> owner)
{
    const int descriptor = bindUnixSocket(path);
    if (descriptor < 0) {
        return -1;
    }
    if (!owner || *owner == ::geteuid()) {
        if (::listen(descriptor, 64) != 0) {
            ::close(descriptor);
            return -1;
        }
        return descriptor;
    }
    // The peer credentials a connecting client sees are those of the process that called
    // listen(): let a child under `owner` make that one call on the shared socket.
    if (::chown(path.c_str(), *owner, *owner) != 0 || ::chmod(path.c_str(), 0666) != 0) {
        ::close(descriptor);
        return -1;
    }
    // The child inherits the same open socket, so its listen() takes effect on the parent's
    // descriptor as well.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::syscall(SYS_setresgid, *owner, *owner, *owner) != 0 ||
            ::syscall(SYS_setresuid, *owner, *owner, *owner) != 0) {
            ::_exit(1);
        }
        ::_exit(::listen(descriptor, 64) == 0 ? 0 : 2);
    }
    // A failed fork is tested first; otherwise waitpid(-1) would wait for an unrelated child of
    // the test process. Success needs a normal exit with status 0, as 1 and 2 stand for a failed
    // identity change and a failed listen().
    int status = -1;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

std::string readToEnd(int descriptor, std::size_t limit)
{
    std::string bytes;
    char buffer[8192];
    // The limit is tested between reads, so the last read may carry the total past it by less than
    // one buffer. An error other than EINTR ends the loop like end of stream, and the bytes read
    // so far are returned.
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
    // Started last, since run() uses the pipe at once; thread_ is also the last member declared,
    // so the mutex and the containers already exist.
    thread_ = std::thread([this] { run(); });
}

HookListener::~HookListener()
{
    // One byte wakes the poll in run(). The descriptors are closed only after the join, because
    // the thread polls them until then.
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
    // Local to the thread and so used without a lock, unlike messages_ and accepted_, which
    // callers read.
    std::vector<Open> open;
    for (;;) {
        // Slot 0 is the wake pipe, slot 1 the listening socket, and connection i sits in slot i +
        // 2.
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
        // Walks backwards so that erasing an entry moves only those already handled: after index 1
        // of three is erased, index 0 still matches slot 2.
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
                // End of stream and read errors both complete a message, so a client that sent
                // nothing adds an empty string.
                messages_.push_back(std::move(open[index].bytes));
            }
            changed_.notify_all();
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(index));
        }
        // Accepting comes after the reads, because a new connection has no slot in this round's
        // poll list.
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
    // The predicate is tested before waiting, so messages that arrived earlier count. The list
    // never shrinks, which makes `count` a total since construction, not a number of new messages.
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

// ---- PrivateSocketPath

PrivateSocketPath::PrivateSocketPath(uid_t uid)
{
    char pattern[] = "/tmp/vmsock-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        refusal_ = std::string("cannot create a private socket folder: ") + std::strerror(errno);
        return;
    }
    // Set before the next step can fail: a non-empty parent_ is what makes the destructor remove
    // the folder.
    parent_ = pattern;
    directory_ = parent_ + "/com.zevk.Vellomark-" + std::to_string(uid);
    path_ = directory_ + "/agent-hook-v1.sock";
    if (::mkdir(directory_.c_str(), 0700) != 0) {
        refusal_ = "cannot create " + directory_ + ": " + std::strerror(errno);
        return;
    }
    // Both folders belong to the helper's user, so a helper run under another user id can
    // reach its socket while everybody else is kept out.
    if (uid != ::geteuid() &&
        (::chown(parent_.c_str(), uid, uid) != 0 || ::chown(directory_.c_str(), uid, uid) != 0)) {
        refusal_ = "cannot hand " + directory_ + " to user " + std::to_string(uid);
        return;
    }
    // An absent variable stays nullopt, apart from one set to empty text, so each is restored as
    // it was. Overlapping objects must end in reverse order of creation for the first value to
    // return.
    if (const char* previous = std::getenv(parentVariable)) {
        previousParent_ = previous;
    }
    ::setenv(parentVariable, parent_.c_str(), 1);
    exported_ = true;
}

PrivateSocketPath::~PrivateSocketPath()
{
    if (exported_) {
        if (previousParent_) {
            ::setenv(parentVariable, previousParent_->c_str(), 1);
        } else {
            ::unsetenv(parentVariable);
        }
    }
    if (!parent_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(parent_, ignored);
    }
}

// ---- runProcess

ProcessResult runProcess(const std::vector<std::string>& arguments, const ProcessOptions& options)
{
    ignoreBrokenPipes();
    ProcessResult result;
    int input[2], output[2], error[2];
    // Close-on-exec keeps the child from holding the write end of its own standard input, which
    // would stop it from ever seeing end of stream.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(error, O_CLOEXEC) != 0) {
        result.standardError = "pipe failed";
        return result;
    }
    if (options.closedStandardOutput) {
        closeIfOpen(output[0]);
    }

    const pid_t pid = startProcess(arguments, input[0], output[1], error[1], options.uid);
    ::close(input[0]);
    ::close(output[1]);
    ::close(error[1]);
    if (pid < 0) {
        closeIfOpen(input[1]);
        closeIfOpen(output[0]);
        closeIfOpen(error[0]);
        result.standardError = "cannot start " + arguments.front();
        return result;
    }

    ::fcntl(input[1], F_SETFL, O_NONBLOCK);
    std::size_t written = 0;
    // Without input the polling loop never reaches its own close, so the child's end of stream has
    // to be given here.
    if (options.standardInput.empty() && !options.holdStandardInputOpen) {
        closeIfOpen(input[1]);
    }
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    int* readers[] = {&output[0], &error[0]};
    std::string* sinks[] = {&result.standardOutput, &result.standardError};
    // Reading and writing share one loop, so a child blocked on a full output pipe cannot deadlock
    // with a parent still sending input.
    while (output[0] >= 0 || error[0] >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The remainder is cut to whole milliseconds, so 0.9 ms left already counts as timed out.
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        std::vector<pollfd> watched;
        for (int* reader : readers) {
            watched.push_back({*reader, POLLIN, 0});
        }
        const bool writing = input[1] >= 0 && written < options.standardInput.size();
        // poll() skips negative descriptors, so -1 keeps the slot numbers fixed when there is
        // nothing to write or a reader is closed.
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
        // After a timeout above the deadline has already passed, so a child still running is
        // killed on the first check and reports both timedOut and SIGKILL.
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

// ---- startProcess

pid_t startProcess(const std::vector<std::string>& arguments, int input, int output, int error,
                   std::optional<uid_t> uid)
{
    // Built before the fork, because allocating in the child could block on a lock another thread
    // held. The pointers refer to the caller's strings.
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const bool changeUser = uid && *uid != ::getuid();
    const uid_t target = uid.value_or(0);
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    // The child: standard descriptors in place (their originals close on exec), SIGPIPE
    // back to its default action, nothing blocked.
    ::dup2(input, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(error, STDERR_FILENO);
    // An ignored signal stays ignored across exec, so the SIG_IGN set for the test process would
    // otherwise reach the program.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &defaultAction, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    becomeUserAndExec(target, changeUser, argv[0], argv.data());
}

} // namespace vellomark::agenthook::test
