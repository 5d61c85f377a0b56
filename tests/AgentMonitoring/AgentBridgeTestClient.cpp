/*
 * Talks to the agent's Unix socket as a client and builds the JSON messages that tests send
 * through it. A connection owns one descriptor in fd_, where -1 means closed; connecting must come
 * before writing, and finishing shuts the sending side, so it comes last. The message helpers
 * build on one another: a valid object, its compact text, then the line feed, with a numbered
 * title from which a test can read the order back.
 */
#include "AgentBridgeTestClient.h"

#include "AgentMonitoring/Core/AgentBridgeRuntime.h"

#include <QCryptographicHash>
#include <QJsonDocument>

#include <cerrno>
#include <chrono>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vellomark::test {

AgentBridgeTestConnection::AgentBridgeTestConnection(AgentBridgeTestConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
{
}

// Swapping hands this object's old descriptor to `other`, whose destructor closes it, so neither
// descriptor is lost and self-assignment changes nothing.
AgentBridgeTestConnection& AgentBridgeTestConnection::operator=(AgentBridgeTestConnection&& other) noexcept
{
    std::swap(fd_, other.fd_);
    return *this;
}

bool AgentBridgeTestConnection::connectTo(const QString& socketPath)
{
    close();
    // The address is checked before a socket is made, so a path that gives none fails with nothing
    // to release.
    const auto address = AgentBridgeRuntime::socketAddress(AgentBridgeRuntime::nativePath(socketPath));
    if (!address) {
        return false;
    }
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        return false;
    }
    int result = 0;
    do {
        result = ::connect(fd_, reinterpret_cast<const sockaddr*>(&*address),
                           AgentBridgeRuntime::socketAddressLength(*address));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        close();
        return false;
    }
    return true;
}

bool AgentBridgeTestConnection::write(const QByteArray& bytes)
{
    qsizetype offset = 0;
    // send() may take only part of the data, so each pass goes on from `offset`. Empty input sends
    // nothing and reports just whether the connection is open.
    while (fd_ >= 0 && offset < bytes.size()) {
        const ssize_t sent =
            ::send(fd_, bytes.constData() + offset, static_cast<size_t>(bytes.size() - offset), MSG_NOSIGNAL);
        if (sent > 0) {
            offset += sent;
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return fd_ >= 0;
}

bool AgentBridgeTestConnection::finishAndAwaitServerClose(int timeoutMs)
{
    if (fd_ < 0 || ::shutdown(fd_, SHUT_WR) != 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Rounding up keeps a remainder such as 0.4 ms at 1 ms; rounded down it would be 0 and end
        // the wait before the deadline.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd watched{fd_, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready > 0) {
            // The server never writes: the only thing to read is its end of stream.
            char byte;
            const ssize_t count = ::read(fd_, &byte, 1);
            // An error such as a reset also means the peer is gone; EINTR and EAGAIN only go round
            // again with the time left.
            if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
                return true;
            }
        }
    }
}

void AgentBridgeTestConnection::close()
{
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
}

bool sendToAgentSocket(const QString& socketPath, const QByteArray& bytes)
{
    AgentBridgeTestConnection connection;
    return connection.connectTo(socketPath) && connection.write(bytes);
}

QString testHash(int seed)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(seed), QCryptographicHash::Sha256).toHex());
}

QJsonObject validEnvelopeObject()
{
    return QJsonObject{
        {QStringLiteral("schemaVersion"), 1},
        {QStringLiteral("provider"), QStringLiteral("CLAUDE_CODE")},
        {QStringLiteral("event"), QStringLiteral("started")},
        {QStringLiteral("sessionHash"), testHash(1)},
        {QStringLiteral("occurredAt"), QStringLiteral("2026-01-05T09:00:00Z")},
    };
}

QByteArray compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray envelopeMessage(const QJsonObject& object)
{
    return compactJson(object) + '\n';
}

QByteArray sequencedEnvelopeMessage(int sequence)
{
    QJsonObject object = validEnvelopeObject();
    object.insert(QStringLiteral("title"), QStringLiteral("#%1").arg(sequence));
    return envelopeMessage(object);
}

int sequenceOfTitle(const QString& title)
{
    // `ok` stays false without the leading '#', and toInt clears it for text such as "#x", so both
    // give -1.
    bool ok = false;
    const int sequence = title.startsWith(QLatin1Char('#')) ? title.mid(1).toInt(&ok) : -1;
    return ok ? sequence : -1;
}

} // namespace vellomark::test
