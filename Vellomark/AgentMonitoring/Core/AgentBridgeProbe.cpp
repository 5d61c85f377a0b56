/*
 * Tests a Unix socket by starting a non-blocking connect and, if it stays pending, polling until
 * it completes or time runs out. The path becomes an address first, so an unusable one fails
 * before a descriptor is opened. A false result does not tell which step failed.
 */
#include "AgentMonitoring/Core/AgentBridgeProbe.h"

#include "AgentMonitoring/Core/AgentBridgeRuntime.h"

#include <cerrno>
#include <chrono>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vellomark {

namespace {

bool connectWithin(int fd, const sockaddr_un& address, int timeoutMilliseconds)
{
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                  AgentBridgeRuntime::socketAddressLength(address)) == 0) {
        return true;
    }
    if (errno != EINPROGRESS) {
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMilliseconds, 1));
    pollfd watched{fd, POLLOUT, 0};
    for (;;) {
        // Rounding up turns 2.3 ms left into 3, and the floor of 1 keeps a passed deadline from
        // giving poll a negative time-out, which would wait without end.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int ready = ::poll(&watched, 1, static_cast<int>(std::max<long long>(left, 1)));
        if (ready < 0 && errno == EINTR && Clock::now() < deadline) {
            continue;
        }
        if (ready <= 0 || (watched.revents & POLLOUT) == 0) {
            return false;
        }
        // POLLOUT can also follow a failed connect; SO_ERROR holds the outcome, and zero means
        // connected.
        int pending = 0;
        socklen_t size = sizeof(pending);
        return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &size) == 0 && pending == 0;
    }
}

} // namespace

bool AgentBridgeProbe::canConnect(const QString& socketPath, int timeoutMilliseconds)
{
    const auto address = AgentBridgeRuntime::socketAddress(AgentBridgeRuntime::nativePath(socketPath));
    if (!address) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool connected = connectWithin(fd, *address, timeoutMilliseconds);
    ::close(fd);
    return connected;
}

} // namespace vellomark
