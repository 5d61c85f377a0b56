/*
 * Serves prepared HTTP answers over loopback, driven by socket and timer signals. accept sets up a
 * socket, read gathers bytes until a request is whole and asks the handler, and the response
 * passes through send for its delay and answer for its bytes, with stream paying out the body.
 * closeByServer ends an answered exchange. A connection's index in connections_ ties these steps
 * together: entries are not removed, so an index stays valid after its socket is gone.
 */
#include "support/FakeBackend.h"

#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include <limits>

namespace vellomark::test {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

// The bytes of one answer, handed out in pieces: literal text and runs of one filler byte
// that are made only when they are sent.
class FakeBackend::Outgoing {
public:
    void append(const QByteArray& bytes) { pieces_.append({bytes, ' ', 0}); }
    void appendFiller(char filler, qint64 count)
    {
        if (count != 0) {
            pieces_.append({{}, filler, count});
        }
    }
    // Hands the bytes out as the chunks of a chunked body, the last chunk after them.
    void setChunked() { chunked_ = true; }
    // A chunked body is not finished when its pieces run out: the closing zero-length chunk must
    // be taken too.
    bool atEnd() const { return pieces_.isEmpty() && !(chunked_ && lastChunkDue_); }
    // At most `size` of the next bytes (when chunked: one chunk of at most 16 KiB).
    QByteArray take(qint64 size)
    {
        if (!chunked_) {
            return takePlain(size);
        }
        if (pieces_.isEmpty()) {
            lastChunkDue_ = false;
            return QByteArrayLiteral("0\r\n\r\n");
        }
        // The chunk size goes before the data in hex, so a full chunk of 16384 bytes starts with
        // "4000".
        const QByteArray data = takePlain(std::min<qint64>(size, 16 * 1024));
        return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    }

private:
    struct Piece {
        QByteArray bytes;
        char filler;
        qint64 count; // of filler bytes; 0 for literal text
    };

    // Joins pieces until `size` bytes are gathered or none are left, trimming or dropping each
    // piece as it is used. With "abc" and then 10 fillers queued, a call for 5 gives "abc" plus 2
    // fillers and leaves a count of 8.
    QByteArray takePlain(qint64 size)
    {
        QByteArray taken;
        while (!pieces_.isEmpty() && taken.size() < size) {
            Piece& piece = pieces_.first();
            const qint64 wanted = size - taken.size();
            if (piece.count == 0) {
                taken += piece.bytes.left(wanted);
                piece.bytes.remove(0, std::min<qint64>(wanted, piece.bytes.size()));
                if (piece.bytes.isEmpty()) {
                    pieces_.removeFirst();
                }
                continue;
            }
            const qint64 run = piece.count == Response::kEndless ? wanted : std::min(wanted, piece.count);
            taken += QByteArray(run, piece.filler);
            // An endless run keeps its count and its place at the front, so whatever is queued
            // behind it is never reached.
            if (piece.count != Response::kEndless && (piece.count -= run) == 0) {
                pieces_.removeFirst();
            }
        }
        return taken;
    }

    QList<Piece> pieces_;
    bool chunked_ = false;
    bool lastChunkDue_ = true;
};

QJsonObject FakeBackend::Request::json() const
{
    return QJsonDocument::fromJson(body).object();
}

FakeBackend::Response FakeBackend::Response::json(int status, const QJsonObject& body)
{
    Response response;
    response.status = status;
    response.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return response;
}

FakeBackend::Response FakeBackend::Response::text(int status, const QByteArray& body)
{
    Response response;
    response.status = status;
    response.body = body;
    response.contentType = QByteArrayLiteral("text/plain");
    return response;
}

FakeBackend::FakeBackend(QObject* parent) : QObject(parent)
{
    handler_ = [](const Request&) { return Response::text(404, {}); };
    connect(&server_, &QTcpServer::newConnection, this, &FakeBackend::accept);
    server_.listen(QHostAddress::LocalHost, 0);
}

bool FakeBackend::listenOn(quint16 port)
{
    // listen() fails on a server that is already listening, so the old port is given up first; it
    // is not taken back if the new one fails.
    server_.close();
    return server_.listen(QHostAddress::LocalHost, port);
}

FakeBackend::~FakeBackend()
{
    server_.close();
}

QUrl FakeBackend::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void FakeBackend::setHandler(Handler handler)
{
    handler_ = std::move(handler);
}

void FakeBackend::respondWith(const Response& response)
{
    handler_ = [response](const Request&) { return response; };
}

bool FakeBackend::waitForRequests(int count, int timeoutMs) const
{
    return waitUntil([&] { return requests_.size() >= count; }, timeoutMs);
}

bool FakeBackend::waitForClosed(qsizetype index, int timeoutMs) const
{
    // A connection that has not come yet counts as not closed, so the wait can begin before the
    // client connects.
    return waitUntil([&] { return index < connections_.size() && !connections_[index].open; }, timeoutMs);
}

bool FakeBackend::waitForAnswered(int count, int timeoutMs) const
{
    return waitUntil(
        [&] {
            // closedByServer is set while the last bytes may still be draining, so the connection
            // must also have closed. One that the client dropped before closeByServer ran is not
            // counted.
            return std::count_if(connections_.cbegin(), connections_.cend(),
                                 [](const Connection& connection) {
                                     return connection.closedByServer && !connection.open;
                                 }) >= count;
        },
        timeoutMs);
}

void FakeBackend::accept()
{
    // One signal can stand for several waiting connections, so they are taken until none is left.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        buffers_.insert(socket, {});
        const qsizetype index = connections_.size();
        connections_.append(Connection{});
        connectionIndex_.insert(socket, index);
        // A small send buffer keeps what the client may not have taken small.
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 64 * 1024);
        // The system may change the size asked for, so the value read back is the one that
        // mostBytesBeforeCutOff can rely on.
        connections_[index].sendBufferBytes =
            socket->socketOption(QAbstractSocket::SendBufferSizeSocketOption).toLongLong();
        // The index is captured, not a reference, because appending to connections_ may move its
        // elements.
        connect(socket, &QTcpSocket::bytesWritten, this,
                [this, index](qint64 bytes) { connections_[index].bytesSent += bytes; });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        // A dropped connection can raise both errorOccurred and disconnected; the open flag lets
        // the first do the clean-up and makes the second return. The socket is deleted later
        // because this runs inside its own signal.
        auto closed = [this, socket, index] {
            if (!connections_[index].open) {
                return;
            }
            connections_[index].open = false;
            buffers_.remove(socket);
            connectionIndex_.remove(socket);
            socket->deleteLater();
            emit connectionClosed(index);
        };
        connect(socket, &QTcpSocket::disconnected, this, closed);
        connect(socket, &QTcpSocket::errorOccurred, this, closed);
    }
}

// Runs whenever bytes arrive, which may be only part of a request, so it keeps them per socket and
// parses from the start each time until header and body are complete.
void FakeBackend::read(QTcpSocket* socket)
{
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return;
    }
    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) {
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
        }
    }
    // A missing or unreadable length gives 0, which means no body.
    const qsizetype length = request.header("content-length").toLongLong();
    // The 4 is the "\r\n\r\n" after the header: with that found at 100 and a length of 20, 124
    // bytes must be there.
    if (buffer.size() < headerEnd + 4 + length) {
        return; // the body is still coming
    }
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.clear();
    // Recorded before the handler runs, so a request whose answer is withheld or held still counts
    // in waitForRequests.
    requests_.append(request);
    emit requestReceived();

    const Response response = handler_(request);
    if (response.withheld) {
        return;
    }
    // The socket may be deleted before the hold is released; the pointer then reads null and
    // nothing is sent.
    QPointer<QTcpSocket> target(socket);
    if (response.hold && !response.hold->isReleased()) {
        connect(response.hold.get(), &AnswerHold::releasedNow, this, [this, target, response] {
            Response released = response;
            released.hold.reset();
            if (target) {
                send(target, released);
            }
        });
        return;
    }
    send(socket, response);
}

void FakeBackend::send(QTcpSocket* socket, const Response& response)
{
    QPointer<QTcpSocket> target(socket);
    if (response.delayMs > 0) {
        QTimer::singleShot(response.delayMs, this, [this, target, response] {
            if (target) {
                answer(target, response);
            }
        });
    } else {
        answer(socket, response);
    }
}

void FakeBackend::answer(QTcpSocket* socket, const Response& response)
{
    // Raw bytes replace the status line, headers and body alike, though the hold and the delay
    // have already applied.
    if (!response.raw.isEmpty()) {
        socket->write(response.raw);
        closeByServer(socket);
        return;
    }
    // Without a length, the client finds the end of the body from the last chunk or from the
    // connection closing.
    const bool streamedBody = response.trailingBodyBytes != 0 || response.chunked;
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    if (response.chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    } else if (!streamedBody) {
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    head += "Connection: close\r\n";
    for (const auto& [name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
    }
    auto outgoing = std::make_shared<Outgoing>();
    outgoing->append(head);
    if (response.headerPaddingBytes != 0) {
        outgoing->append("X-Padding: ");
        outgoing->appendFiller('a', response.headerPaddingBytes);
        outgoing->append("\r\n");
    }
    outgoing->append("\r\n");
    // Otherwise header and body share one queue, which lets stream produce even endless header
    // padding piece by piece.
    if (response.dripIntervalMs > 0 || response.chunked) {
        // The header at once, then the body byte by byte or chunk by chunk.
        socket->write(outgoing->take(std::numeric_limits<int>::max()));
        // A fresh queue keeps the header out of the chunk framing and the drip.
        outgoing = std::make_shared<Outgoing>();
        if (response.chunked) {
            outgoing->setChunked();
        }
    }
    outgoing->append(response.body);
    outgoing->appendFiller(' ', response.trailingBodyBytes);
    stream(socket, std::move(outgoing), response.dripIntervalMs);
}

void FakeBackend::closeByServer(QTcpSocket* socket)
{
    // Marked before disconnecting, because `disconnected` may fire inside that call and its
    // handler removes the socket from connectionIndex_.
    if (const auto index = connectionIndex_.find(socket); index != connectionIndex_.end()) {
        connections_[*index].closedByServer = true;
    }
    // Lets buffered bytes be written before closing, so the end of the answer is not cut off.
    socket->disconnectFromHost();
}

void FakeBackend::stream(QTcpSocket* socket, std::shared_ptr<Outgoing> outgoing, int dripIntervalMs)
{
    if (dripIntervalMs > 0) {
        // Owned by the socket, so the drip ends with it; the lambda keeps `outgoing` alive
        // meanwhile.
        auto* drip = new QTimer(socket);
        connect(drip, &QTimer::timeout, socket, [this, socket, outgoing, drip] {
            if (outgoing->atEnd()) {
                drip->stop();
                closeByServer(socket);
                return;
            }
            // With a chunked body, each byte goes out as a chunk of its own, such as "1\r\nx\r\n".
            socket->write(outgoing->take(1));
        });
        drip->start(dripIntervalMs);
        return;
    }
    // Writes while the client keeps up, so an endless answer costs little memory here.
    constexpr qint64 kPiece = 64 * 1024;
    auto pump = [this, socket, outgoing] {
        // Refills until at least 256 KiB wait in the socket. When the client stops reading,
        // bytesWritten stops coming and the pump rests with it.
        while (!outgoing->atEnd() && socket->bytesToWrite() < 4 * kPiece) {
            socket->write(outgoing->take(kPiece));
        }
        // Bytes still draining after the close call the pump again; the socket has left
        // ConnectedState by then, so it is not closed twice.
        if (outgoing->atEnd() && socket->state() == QAbstractSocket::ConnectedState) {
            closeByServer(socket);
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}

} // namespace vellomark::test
