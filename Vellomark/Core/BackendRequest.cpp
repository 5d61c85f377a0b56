/*
 * Speaks HTTP/1.1 directly over a TCP or TLS socket, with one connection for each request.
 * sendBackendRequest creates an Exchange, which checks the URL, builds the head, connects, sends,
 * and feeds the incoming bytes to an HttpAnswerReader. The first end to occur is kept in end_ and
 * later ones are ignored. ExchangeEnded suspends the coroutine until then, and the recorded end
 * becomes either a BackendResponse or a BackendTransportError.
 */
#include "Core/BackendRequest.h"

#include "Core/HttpAnswerReader.h"
#include "Core/TextMetrics.h"
#include "Core/VellomarkAPIConfig.h"
#include "Core/VellomarkError.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPointer>
#include <QScopeGuard>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <coroutine>
#include <functional>
#include <memory>

namespace vellomark {

namespace {

const QString kTimedOutMessage = QStringLiteral("The request timed out.");

BackendTransportError cancelledError(QNetworkReply::NetworkError code)
{
    return BackendTransportError(BackendTransportError::Reason::Cancelled, code, QStringLiteral("cancelled"));
}

// Translates socket errors into the codes BackendTransportError carries. TimeoutError matters
// beyond its name, since BackendFailureText::classify checks for it; the proxy errors share one
// code.
QNetworkReply::NetworkError networkErrorOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::UnknownProxyError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// The request line and header of `request`; nothing when a header would break the
// request (a line end inside a name or value).
std::optional<QByteArray> requestHead(const QNetworkRequest& request, const QByteArray& verb,
                                      qsizetype bodySize)
{
    const QUrl url = request.url();
    // The target is path and query only: path /a with query b=1 and fragment c gives "/a?b=1".
    // With an empty path the result would start with "?" or be empty, hence the slash added below.
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/')) {
        target.prepend('/');
    }
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without brackets, but the Host header needs them to tell address
    // from port: "::1" with port 8080 becomes "[::1]:8080".
    if (host.contains(':')) {
        host = '[' + host + ']';
    }
    if (url.port() != -1) {
        host += ':' + QByteArray::number(url.port());
    }
    QByteArray head = verb + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    auto breaksLine = [](const QByteArray& text) { return text.contains('\r') || text.contains('\n'); };
    for (const QByteArray& name : request.rawHeaderList()) {
        const QByteArray value = request.rawHeader(name);
        // A line end inside a name or value would start a new header line or end the head early,
        // so the whole request is refused instead of sent altered.
        if (breaksLine(name) || breaksLine(value)) {
            return std::nullopt;
        }
        head += name + ": " + value + "\r\n";
    }
    // POST, PUT and PATCH announce a length even when the body is empty ("Content-Length: 0"), so
    // the server does not wait for one. A GET without a body sends no length.
    if (bodySize > 0 || verb == "POST" || verb == "PUT" || verb == "PATCH") {
        head += "Content-Length: " + QByteArray::number(bodySize) + "\r\n";
    }
    // Asks the server to close after its answer, which fits a connection that is never reused. The
    // empty line ends the head.
    head += "Connection: close\r\n\r\n";
    return head;
}

// One request on a connection of its own, and its answer read within the limits. The
// moment the exchange ends (answered, failed, over a limit, stopped) the connection is
// dropped: nothing more is read from it, and it is never used again. Lives with the
// network manager that made it.
class Exchange final : public QObject {
public:
    // None means the exchange still runs; any other value is final.
    enum class End { None, Answered, Failed, TimedOut, Cancelled, TooLarge };

    // Checks everything that can fail without a network first. Such a failure sets end_ before a
    // socket exists, so finish must cope with a null socket_, and a coroutine that awaits the
    // exchange afterwards goes on without suspending.
    Exchange(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb,
             const QByteArray& body, const BackendRequestLimits& limits)
        : QObject(&network), reader_({limits.maxHeaderBytes, limits.maxBodyBytes})
    {
        const QUrl url = request.url();
        const bool secure = url.scheme() == QLatin1String("https");
        if (!secure && url.scheme() != QLatin1String("http")) {
            fail(QNetworkReply::ProtocolUnknownError,
                 QStringLiteral("Protocol \"%1\" is unknown").arg(url.scheme()));
            return;
        }
        if (secure && !QSslSocket::supportsSsl()) {
            fail(QNetworkReply::ProtocolUnknownError, QStringLiteral("TLS is not available."));
            return;
        }
        const std::optional<QByteArray> head = requestHead(request, verb, body.size());
        if (!head) {
            fail(QNetworkReply::ProtocolInvalidOperationError,
                 QStringLiteral("The request has an invalid header."));
            return;
        }
        outgoing_ = *head + body;

        idle_.setSingleShot(true);
        idle_.setInterval(request.transferTimeout());
        connect(&idle_, &QTimer::timeout, this, [this] { stop(End::TimedOut); });
        QSslSocket* tls = secure ? new QSslSocket(this) : nullptr;
        socket_ = tls ? tls : new QTcpSocket(this);
        socket_->setProxy(network.proxy());
        socket_->setReadBufferSize(kBackendReadBufferBytes);
        connect(socket_, &QIODevice::readyRead, this, &Exchange::receive);
        connect(socket_, &QIODevice::bytesWritten, this, &Exchange::restartIdle);
        connect(socket_, &QAbstractSocket::errorOccurred, this, &Exchange::socketFailed);
        // A close without a reported error still has to end the exchange, so it takes the same
        // path as a remote close. If errorOccurred has already ended it, finish has cut this
        // connection and the handler does not run.
        connect(socket_, &QAbstractSocket::disconnected, this,
                [this] { socketFailed(QAbstractSocket::RemoteHostClosedError); });
        connect(socket_, &QAbstractSocket::connected, this, [this, tls] {
            // Set here because the option needs a native socket, which exists only once connecting
            // has begun.
            socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                     kBackendReceiveBufferBytes);
            // With TLS, `connected` comes before the handshake, so sending waits for `encrypted`;
            // otherwise the request could not go out encrypted.
            if (!tls) {
                send();
            }
        });
        // The socket takes the bare host, "::1" rather than "[::1]". The port falls back to 443 or
        // 80 when the URL names none.
        const QString host = url.host(QUrl::FullyEncoded);
        if (tls) {
            connect(tls, &QSslSocket::encrypted, this, &Exchange::send);
            tls->connectToHostEncrypted(host, static_cast<quint16>(url.port(443)));
        } else {
            socket_->connectToHost(host, static_cast<quint16>(url.port(80)));
        }
        // Starts the idle timer before the connection is up, so a host that never accepts also
        // ends as TimedOut.
        restartIdle();
    }

    End end() const { return end_; }
    QNetworkReply::NetworkError error() const { return error_; }
    const QString& errorText() const { return errorText_; }
    const HttpAnswerReader& answer() const { return reader_; }

    // Ends the exchange (if it still runs) for `why`.
    void stop(End why)
    {
        if (end_ == End::None) {
            finish(why);
        }
    }

    // Runs `onEnd` from the event loop once the exchange has ended.
    void whenEnded(std::function<void()> onEnd)
    {
        onEnd_ = std::move(onEnd);
        if (end_ != End::None) {
            notify();
        }
    }

private:
    void send()
    {
        socket_->write(outgoing_);
        outgoing_ = {};
        restartIdle();
    }

    // Called on each sign of progress, sent or received. An interval of 0 means no idle time-out,
    // since a started timer would then fire immediately.
    void restartIdle()
    {
        if (end_ == End::None && idle_.interval() > 0) {
            idle_.start();
        }
    }

    void receive()
    {
        // end_ must be tested first: finish sets socket_ to null, and the loop comes back here
        // after an answer completes or fails.
        while (end_ == End::None && socket_->bytesAvailable() > 0) {
            restartIdle();
            switch (reader_.read(socket_->read(kBackendReadBufferBytes))) {
            case HttpAnswerReader::State::Reading:
                break;
            case HttpAnswerReader::State::Complete:
                finish(End::Answered);
                break;
            case HttpAnswerReader::State::TooLarge:
                finish(End::TooLarge);
                break;
            case HttpAnswerReader::State::Malformed:
            case HttpAnswerReader::State::Truncated:
                fail(QNetworkReply::ProtocolFailure, QStringLiteral("The server's answer is not HTTP."));
                break;
            }
        }
    }

    void socketFailed(QAbstractSocket::SocketError error)
    {
        receive(); // what came before the connection closed
        // The last bytes may have completed the answer or broken a limit; that result stands over
        // the socket error.
        if (end_ != End::None) {
            return;
        }
        // A body without an announced length ends when the server closes, so a close can be a
        // success. Only the reader can tell that from an answer cut short.
        if (error == QAbstractSocket::RemoteHostClosedError &&
            reader_.finish() == HttpAnswerReader::State::Complete) {
            finish(End::Answered);
            return;
        }
        fail(networkErrorOf(error), socket_->errorString());
    }

    void fail(QNetworkReply::NetworkError error, const QString& text)
    {
        if (end_ == End::None) {
            error_ = error;
            errorText_ = text;
            finish(End::Failed);
        }
    }

    // The single place where an exchange ends. end_ is set first so that whatever runs afterwards
    // sees it as over; callers check that it was still None.
    void finish(End why)
    {
        end_ = why;
        idle_.stop();
        outgoing_ = {};
        if (socket_) {
            // Disconnecting must come before abort, which emits signals that would lead back into
            // socketFailed. The socket is deleted later because this may be running inside one of
            // its own signals.
            socket_->disconnect(this);
            socket_->abort();
            socket_->deleteLater();
            socket_ = nullptr;
        }
        notify();
    }

    void notify()
    {
        if (onEnd_) {
            // The timer puts the callback on a fresh event loop turn, and drops it if the exchange
            // is destroyed first. Emptying onEnd_ makes it run once.
            QTimer::singleShot(0, this, std::exchange(onEnd_, {}));
        }
    }

    HttpAnswerReader reader_;
    QTcpSocket* socket_ = nullptr;
    QTimer idle_;
    // Head and body until they are handed to the socket; cleared at the end too, in case they were
    // never sent.
    QByteArray outgoing_;
    End end_ = End::None;
    QNetworkReply::NetworkError error_ = QNetworkReply::NoError;
    QString errorText_;
    std::function<void()> onEnd_;
};

// Waits until the exchange ends or is destroyed (with its network manager). The waiter
// resumes from the event loop, never inside the exchange's own calls.
class ExchangeEnded {
public:
    explicit ExchangeEnded(QPointer<Exchange> exchange) : exchange_(std::move(exchange)) {}

    bool await_ready() const noexcept { return !exchange_ || exchange_->end() != Exchange::End::None; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        // Both the end and the destruction of the exchange lead to `resume`, and after a normal
        // end the destruction still follows. The shared flag keeps the second call from resuming a
        // coroutine that has moved on or finished.
        auto resumed = std::make_shared<bool>(false);
        auto resume = [waiter, resumed] {
            if (!*resumed) {
                *resumed = true;
                waiter.resume();
            }
        };
        exchange_->whenEnded(resume);
        // Covers a network manager that goes away first: the callback given to whenEnded is then
        // lost with the exchange. The QPointer is null by the time the waiter runs.
        QObject::connect(exchange_, &QObject::destroyed, [resume] { QTimer::singleShot(0, resume); });
    }
    void await_resume() const noexcept {}

private:
    QPointer<Exchange> exchange_;
};

} // namespace

void applyAuthorization(QNetworkRequest& request, const AuthSessionProviding* provider)
{
    if (!provider) {
        return;
    }
    const std::optional<AuthSession> session = provider->currentSession();
    if (!session || trimmedText(session->authorizationHeaderValue).isEmpty()) {
        return;
    }
    // Checked only once there is a credential to send, so a request without a session passes to
    // any URL.
    if (!VellomarkAPIConfig::mayCarryCredentials(request.url())) {
        throw VellomarkError::invalidAIResponse(kInsecureBackendMessage);
    }
    // Trimming serves only the blank test above; the header gets the value as stored.
    request.setRawHeader(QByteArrayLiteral("Authorization"), session->authorizationHeaderValue.toUtf8());
}

QNetworkRequest makeBackendRequest(const QUrl& url, std::chrono::milliseconds timeout)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Becomes the interval of the exchange's idle timer in milliseconds, so 30 s is 30000 and 0
    // turns it off. The count must fit an int.
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    return request;
}

// Everything but the network manager is taken by value, because the coroutine outlives the call.
// The manager is used only to build the exchange, before the first wait.
QCoro::Task<BackendResponse> sendBackendRequest(QNetworkAccessManager& network, QNetworkRequest request,
                                                QByteArray verb, QByteArray body, std::stop_token stop,
                                                BackendRequestLimits limits)
{
    QPointer<Exchange> exchange = new Exchange(network, request, verb, body, limits);
    // The network manager deletes its exchanges when it goes: only one still there is ours.
    const auto owner = qScopeGuard([exchange] {
        if (exchange) {
            exchange->deleteLater();
        }
    });
    // Ends the exchange on its thread at its next event, never inside the call that asked
    // for it (a stop request, a clock callback).
    auto stopLater = [exchange](Exchange::End why) {
        if (exchange) {
            QMetaObject::invokeMethod(
                exchange.data(),
                [exchange, why] {
                    if (exchange) {
                        exchange->stop(why);
                    }
                },
                Qt::QueuedConnection);
        }
    };
    // A stop already requested runs the callback right here; it still only queues the end, so the
    // wait below sees it as Cancelled unless the exchange ended first.
    std::stop_callback onStop(stop, [stopLater] { stopLater(Exchange::End::Cancelled); });
    std::unique_ptr<ClockTimer> deadline;
    if (limits.deadline) {
        Clock& clock = limits.clock ? *limits.clock : SystemClock::shared();
        deadline = clock.schedule(*limits.deadline, [stopLater] { stopLater(Exchange::End::TimedOut); });
    }
    ExchangeEnded ended(exchange);
    co_await ended;
    // Cancels the deadline as soon as the wait is over.
    deadline.reset();

    if (!exchange) {
        throw cancelledError(QNetworkReply::OperationCanceledError); // the network manager is gone
    }
    // Any HTTP status counts as Answered, so a 500 is returned and not thrown; judging it is up to
    // the caller.
    switch (exchange->end()) {
    case Exchange::End::Cancelled:
    case Exchange::End::None:
        throw cancelledError(QNetworkReply::OperationCanceledError);
    case Exchange::End::TimedOut:
        throw BackendTransportError(BackendTransportError::Reason::TimedOut, QNetworkReply::TimeoutError,
                                    kTimedOutMessage);
    case Exchange::End::TooLarge:
        throw BackendTransportError(BackendTransportError::Reason::TooLarge,
                                    QNetworkReply::UnknownContentError, kBackendAnswerTooLargeMessage);
    case Exchange::End::Failed:
        throw BackendTransportError(BackendTransportError::Reason::Failed, exchange->error(),
                                    exchange->errorText());
    case Exchange::End::Answered:
        break;
    }
    // Status and body are taken before `owner` schedules the exchange, and the reader inside it,
    // for deletion.
    co_return BackendResponse{exchange->answer().status(), exchange->answer().body()};
}

} // namespace vellomark
