#pragma once

#include "AgentMonitoring/Core/AgentHookEnvelopeV1.h"
#include "Core/PrivacyLogger.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

namespace vellomark {

// The application's end of the agent hook socket.
//
// `start` makes the private socket directory, binds and listens on the socket, and serves
// connections on a thread of its own: it admits only peers running under the server's user
// id (checked with SO_PEERCRED), reads one message of at most 16384 bytes per connection,
// decodes and validates it, and hands each valid envelope to the handler on the thread this
// object lives in (the GUI thread). Anything else is dropped without an answer and without a
// log line.
//
// Every open connection is read as its bytes arrive, many at once, so that no peer holds up
// another: a connection gets 0.25 s per read and 1 s in total, and when either runs out,
// what arrived so far is the message. Envelopes are handed over in the order their messages
// end (end of stream, the size limit or a deadline), which for helpers that connect, write
// and close is the order they were sent in. Up to 512 connections are read at a time; more
// wait in the listening backlog. A read interrupted by a signal is retried within the same
// time. The server never writes to a connection.
//
// Only one server listens on a socket path: a second application instance finds the first
// one answering and leaves its socket alone, and a server removes only the socket file it
// bound itself. A start that fails is logged ("agent_bridge_socket_refused", with the
// metadata keys "errno" and, when a file's owner was examined, "owner_uid") and kept as
// the last start failure, for the integration health.
class AgentBridgeServer final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const AgentHookEnvelopeV1&)>;

    // Bursts of hook events (hundreds of helpers started at once) wait here while the
    // server accepts; the system may cap it lower (net.core.somaxconn).
    static constexpr int kListenBacklog = 4096;
    static constexpr std::size_t kMaximumOpenConnections = 512;
    static constexpr qsizetype kReadChunkBytes = 4096;
    static constexpr std::chrono::milliseconds kReadTimeout{250};
    static constexpr std::chrono::milliseconds kConnectionDeadline{1000};

    // How long the server waits for a connection's bytes, and the clock it measures by.
    struct Timing {
        using Clock = std::function<std::chrono::steady_clock::time_point()>;

        // The longest wait for the next bytes of a connection.
        std::chrono::milliseconds readTimeout = kReadTimeout;
        // The longest time a connection is read, from its acceptance.
        std::chrono::milliseconds connectionDeadline = kConnectionDeadline;
        // The time every limit is measured in: the steady clock, or a clock a test moves
        // (which then calls recheckDeadlines). It is read on the serving thread.
        Clock clock = [] { return std::chrono::steady_clock::now(); };
    };

    // Why the last start failed.
    struct StartFailure {
        // The errno value of the failure (EPERM, EADDRINUSE, ENAMETOOLONG, ...).
        int errorCode = 0;
        // The owner of the socket directory or socket file that was refused, when one was
        // examined.
        std::optional<uid_t> ownerUid;
        // The step that failed, for diagnostics ("socket directory belongs to another user").
        QString step;

        bool operator==(const StartFailure&) const = default;
    };

    // The application's server: the process's real user id and the endpoint under "/tmp",
    // or under the folder that VELLOMARK_AGENT_SOCKET_PARENT names.
    explicit AgentBridgeServer(QObject* parent = nullptr);
    // A server for `uid` whose socket directory is made inside `parentDirectory`.
    AgentBridgeServer(uid_t uid, QString parentDirectory, QObject* parent = nullptr);
    // The same, reading connections with other time limits (tests).
    AgentBridgeServer(uid_t uid, QString parentDirectory, Timing timing, QObject* parent = nullptr);
    // Stops the server.
    ~AgentBridgeServer() override;

    // Begins listening and installs `handler`; while already listening it only replaces
    // the handler. Throws std::system_error: EPERM when the socket directory, or anything
    // at the socket path, is a symbolic link, is not a directory (for the directory) or
    // belongs to another user (neither is followed or changed); EADDRINUSE when a listener
    // answers on the socket path (another instance serves it; its socket stays);
    // ENAMETOOLONG when the socket path is longer than 103 bytes; otherwise the errno of
    // the failing step. After an error the server is idle, no socket file of its own is
    // left behind, and lastStartFailure() tells why.
    void start(Handler handler);
    // Drops the handler, stops listening and removes the socket file this server bound,
    // if it is still there; a socket file that another server put in its place, or any
    // file of a server that never listened, stays. The directory stays. Envelopes not yet
    // handed over are dropped. Never throws; harmless when idle.
    void stop();

    // Wakes the serving thread to read what has arrived, accept waiting connections and hold
    // every open connection against the clock at once, as it does when a limit falls due,
    // and returns once it has (for a clock that moves in jumps). Call it on the thread this
    // object lives in; harmless when idle.
    void recheckDeadlines();

    bool isListening() const;
    uid_t uid() const { return uid_; }
    const QString& parentDirectory() const { return parentDirectory_; }
    QString directoryPath() const;
    QString socketPath() const;
    // Why the last start failed; nothing once a start succeeded, or before any start.
    const std::optional<StartFailure>& lastStartFailure() const { return lastStartFailure_; }

private:
    class Listener;

    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
    };

    void listen(Handler handler);
    void deliver(quint64 session, const AgentHookEnvelopeV1& envelope);

    uid_t uid_;
    QString parentDirectory_;
    Timing timing_;
    Handler handler_;
    // Changes at every start and stop, so envelopes of an earlier listening period are
    // never handed to a later handler.
    quint64 session_ = 0;
    std::unique_ptr<Listener> listener_;
    // The socket file this server bound, while it listens.
    std::optional<FileIdentity> boundSocket_;
    std::optional<StartFailure> lastStartFailure_;
    PrivacyLogger logger_;
};

} // namespace vellomark
