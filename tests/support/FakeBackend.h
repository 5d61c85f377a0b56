#pragma once

#include "Core/BackendRequest.h"
#include "support/Waits.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <memory>

class QTcpSocket;

namespace vellomark::test {

// Holds the answers that carry it until the test releases it, so that a test orders answers
// by what it waits for, not by the wall clock. Answers held when the hold is released go out
// at once; answers given it afterwards are not held.
class AnswerHold : public QObject {
    Q_OBJECT
public:
    bool isReleased() const { return released_; }
    void release()
    {
        if (!released_) {
            released_ = true;
            emit releasedNow();
        }
    }

signals:
    void releasedNow();

private:
    bool released_ = false;
};

// A small HTTP/1.1 server on 127.0.0.1 with a port of its own (chosen by the system),
// standing in for the backend. Every request is recorded and answered by the handler;
// the answer can be delayed, withheld, or be bytes that are no HTTP at all. One request
// per connection; the server closes the connection after answering.
//
// Lives on the thread that made it; clients on that thread get their answers while the
// event loop runs (QCoro::waitFor, waitUntil).
class FakeBackend : public QObject {
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        // The request target as sent: percent-encoded path and query.
        QByteArray target;
        // Header names in lower case.
        QMap<QByteArray, QByteArray> headers;
        QByteArray body;

        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
        bool hasHeader(const QByteArray& name) const { return headers.contains(name.toLower()); }
        // The body as a JSON object (empty when it is none).
        QJsonObject json() const;
    };

    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = QByteArrayLiteral("application/json");
        QList<QPair<QByteArray, QByteArray>> headers;
        // Wait this long before answering.
        int delayMs = 0;
        // Never answer (the connection stays open until the server goes).
        bool withheld = false;
        // Answer only once this is released (then after `delayMs`).
        std::shared_ptr<AnswerHold> hold;
        // Send these bytes instead of an HTTP answer.
        QByteArray raw;
        // Hostile answers, made up as they are sent so that none is held in memory:
        // a header field "X-Padding" of this many bytes before the blank line; this many
        // spaces after the body (its length is then not announced, and the answer ends
        // when the connection closes); and the body one byte at a time this many
        // milliseconds apart, after a header sent at once. kEndless never ends (not for
        // the padding of a dripped or chunked answer).
        qint64 headerPaddingBytes = 0;
        qint64 trailingBodyBytes = 0;
        int dripIntervalMs = 0;
        // The body and its trailing spaces in chunks of 16 KiB (a chunked answer, endless
        // with kEndless trailing bytes).
        bool chunked = false;
        static constexpr qint64 kEndless = -1;

        static Response json(int status, const QJsonObject& body);
        static Response text(int status, const QByteArray& body);
    };

    using Handler = std::function<Response(const Request&)>;

    // What the server sent on one connection.
    struct Connection {
        // The bytes handed to the system before the connection closed (or so far).
        qint64 bytesSent = 0;
        // The system's send buffer of the connection: sent bytes the client may never
        // have received.
        qint64 sendBufferBytes = 0;
        bool open = true;
        // The server ended the connection itself (after a whole answer).
        bool closedByServer = false;
    };

    explicit FakeBackend(QObject* parent = nullptr);
    ~FakeBackend() override;

    bool isListening() const { return server_.isListening(); }
    // Listens on 127.0.0.1 at `port` instead (0: a port chosen by the system).
    bool listenOn(quint16 port);
    quint16 port() const { return server_.serverPort(); }
    // "http://127.0.0.1:<port>" followed by `path`.
    QUrl url(const QString& path = {}) const;

    // Answers every request through `handler` (until then: 404 with an empty body).
    void setHandler(Handler handler);
    // Answers every request with `response`.
    void respondWith(const Response& response);

    QList<Request> requests() const { return requests_; }
    // Runs the event loop until `count` requests arrived or `timeoutMs` passed.
    bool waitForRequests(int count, int timeoutMs = kGenerousWaitMs) const;
    // Every connection so far, in the order they came.
    QList<Connection> connections() const { return connections_; }
    // Runs the event loop until the `index`th connection is closed or `timeoutMs` passed.
    bool waitForClosed(qsizetype index, int timeoutMs = kGenerousWaitMs) const;
    // Runs the event loop until `count` connections got their whole answer and closed.
    bool waitForAnswered(int count, int timeoutMs = kGenerousWaitMs) const;

signals:
    void requestReceived();
    // The `index`th connection closed (see connections()).
    void connectionClosed(qsizetype index);

private:
    void accept();
    void read(QTcpSocket* socket);
    // Answers after the response's delay.
    void send(QTcpSocket* socket, const Response& response);
    void answer(QTcpSocket* socket, const Response& response);
    void closeByServer(QTcpSocket* socket);
    class Outgoing;
    void stream(QTcpSocket* socket, std::shared_ptr<Outgoing> outgoing, int dripIntervalMs);

    QTcpServer server_;
    Handler handler_;
    QList<Request> requests_;
    QMap<QTcpSocket*, QByteArray> buffers_;
    QMap<QTcpSocket*, qsizetype> connectionIndex_;
    QList<Connection> connections_;
};

// The most bytes a server can have handed to the system on `connection` when the client
// dropped it as soon as it had taken `limit` bytes of an answer: the limit, the client's
// last read and its receive buffer (which the system keeps at twice the size asked for),
// the server's send buffer, and 4 KiB for the rest of the answer's header.
inline qint64 mostBytesBeforeCutOff(qint64 limit, const FakeBackend::Connection& connection)
{
    return limit + kBackendReadBufferBytes + 2 * kBackendReceiveBufferBytes + connection.sendBufferBytes +
           4 * 1024;
}

} // namespace vellomark::test
