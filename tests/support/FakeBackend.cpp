#include "support/FakeBackend.h"

#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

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

void FakeBackend::accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        buffers_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers_.remove(socket);
            socket->deleteLater();
        });
    }
}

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
    const qsizetype length = request.header("content-length").toLongLong();
    if (buffer.size() < headerEnd + 4 + length) {
        return; // the body is still coming
    }
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.clear();
    requests_.append(request);
    emit requestReceived();

    const Response response = handler_(request);
    if (response.withheld) {
        return;
    }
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
    QByteArray bytes = response.raw;
    if (bytes.isEmpty()) {
        bytes =
            "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        bytes += "Content-Type: " + response.contentType + "\r\n";
        bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        bytes += "Connection: close\r\n";
        for (const auto& [name, value] : response.headers) {
            bytes += name + ": " + value + "\r\n";
        }
        bytes += "\r\n" + response.body;
    }
    socket->write(bytes);
    socket->disconnectFromHost();
}

} // namespace vellomark::test
