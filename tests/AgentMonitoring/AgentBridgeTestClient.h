#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <chrono>

namespace vellomark::test {

// A plain blocking client of the agent socket, as the hook helper would be: connect,
// write, close. Writes never raise SIGPIPE (MSG_NOSIGNAL).
class AgentBridgeTestConnection {
public:
    AgentBridgeTestConnection() = default;
    explicit AgentBridgeTestConnection(const QString& socketPath) { connectTo(socketPath); }
    ~AgentBridgeTestConnection() { close(); }
    AgentBridgeTestConnection(AgentBridgeTestConnection&& other) noexcept;
    AgentBridgeTestConnection& operator=(AgentBridgeTestConnection&& other) noexcept;

    bool connectTo(const QString& socketPath);
    bool isConnected() const { return fd_ >= 0; }
    // Writes every byte; false when the connection failed on the way.
    bool write(const QByteArray& bytes);
    // Ends the message (the server reads end of stream) and waits, up to `timeoutMs`,
    // until the server has closed its end: it has then served the connection. False when
    // that did not happen in time.
    bool finishAndAwaitServerClose(int timeoutMs);
    void close();

private:
    int fd_ = -1;
};

// Connects, writes `bytes` and closes; false when any step failed.
bool sendToAgentSocket(const QString& socketPath, const QByteArray& bytes);

// 64 lower-case hexadecimal digits derived from `seed`.
QString testHash(int seed);

// A valid envelope object in the form the helper writes (schema 1, Claude Code, started,
// a session hash, "occurredAt" 2026-01-05T09:00:00Z).
QJsonObject validEnvelopeObject();
// Compact JSON text of `object`.
QByteArray compactJson(const QJsonObject& object);
// The helper's message for `object`: compact JSON text and one line feed.
QByteArray envelopeMessage(const QJsonObject& object);
// A valid envelope message whose title is "#<sequence>".
QByteArray sequencedEnvelopeMessage(int sequence);
// The sequence number of a title written by sequencedEnvelopeMessage, or -1.
int sequenceOfTitle(const QString& title);

} // namespace vellomark::test
