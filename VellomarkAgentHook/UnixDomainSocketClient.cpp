#include "UnixDomainSocketClient.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vellomark::agenthook {

namespace {

// Closes the descriptor on every path out of send().
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// How long to pause before connecting again to a listener whose backlog is full.
constexpr std::int64_t backlogRetryNanoseconds = 2'000'000;

bool connectBefore(int fd, const sockaddr_un& address, std::int64_t deadline)
{
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        // A Unix socket whose listen backlog is full answers EAGAIN at once instead of
        // queueing the connection. The application serves connections one after another, so
        // a burst of hook events can fill it for a moment: try again until the deadline
        // rather than drop the event.
        if (errno != EAGAIN) {
            break;
        }
        const std::int64_t remaining = deadline - UnixDomainSocketClient::monotonicNanoseconds();
        if (remaining <= 0) {
            return false;
        }
        const std::int64_t pause = std::min(remaining, backlogRetryNanoseconds);
        timespec delay{static_cast<time_t>(pause / 1'000'000'000), static_cast<long>(pause % 1'000'000'000)};
        ::nanosleep(&delay, nullptr);
    }
    if (errno != EINPROGRESS) {
        // A missing socket file or nobody listening.
        return false;
    }
    if (!UnixDomainSocketClient::waitUntilWritable(fd, deadline)) {
        return false;
    }
    int pending = 0;
    socklen_t length = sizeof pending;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending == 0;
}

bool peerIsSameUser(int fd)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
           peer.uid == ::getuid();
}

} // namespace

UnixDomainSocketClient::UnixDomainSocketClient(std::int32_t timeoutMilliseconds)
    : timeoutMilliseconds(std::max<std::int32_t>(timeoutMilliseconds, 0))
{
}

std::int64_t UnixDomainSocketClient::monotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void UnixDomainSocketClient::send(std::string_view data, std::string_view path) const
{
    if (data.size() > maximumPayloadBytes || path.size() > maximumPathBytes) {
        return;
    }
    // An empty path or one with a NUL byte is no file path; on Linux it would name an
    // abstract socket instead.
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        return;
    }
    if (!endpointIsPrivate(path, ::getuid())) {
        return;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    static_assert(sizeof address.sun_path > maximumPathBytes);
    std::memcpy(address.sun_path, path.data(), path.size());

    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) {
        return;
    }
    const std::int64_t deadline =
        monotonicNanoseconds() + static_cast<std::int64_t>(timeoutMilliseconds) * 1'000'000;
    if (!connectBefore(socket.get(), address, deadline) || !peerIsSameUser(socket.get())) {
        return;
    }

    std::string message;
    message.reserve(data.size() + 1);
    message.append(data);
    message += '\n';
    std::size_t offset = 0;
    while (offset < message.size()) {
        // MSG_NOSIGNAL: a peer that has gone away is an error here, never a signal.
        const ssize_t written =
            ::send(socket.get(), message.data() + offset, message.size() - offset, MSG_NOSIGNAL);
        if (written > 0) {
            offset += static_cast<std::size_t>(written);
        } else if (written == 0) {
            break;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitUntilWritable(socket.get(), deadline)) {
                break;
            }
        } else {
            break;
        }
    }
}

bool UnixDomainSocketClient::endpointIsPrivate(std::string_view path, uid_t uid)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos || path.find('\0') != std::string_view::npos) {
        return false;
    }
    const std::string folder(slash == 0 ? std::string_view("/") : path.substr(0, slash));
    const std::string entry(path);
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != uid ||
        (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return false;
    }
    return ::lstat(entry.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == uid;
}

bool UnixDomainSocketClient::waitUntilWritable(int descriptor, std::int64_t deadline)
{
    pollfd watched{descriptor, POLLOUT, 0};
    for (;;) {
        const std::int64_t remaining = deadline - monotonicNanoseconds();
        if (remaining <= 0) {
            return false;
        }
        const std::int64_t milliseconds =
            std::clamp<std::int64_t>((remaining + 999'999) / 1'000'000, 1, INT_MAX);
        watched.revents = 0;
        const int ready = ::poll(&watched, 1, static_cast<int>(milliseconds));
        if (ready > 0) {
            return (watched.revents & POLLOUT) != 0;
        }
        if (ready == 0) {
            return false;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

} // namespace vellomark::agenthook
