#include "Core/BackendRequest.h"

#include "Core/TextMetrics.h"
#include "Core/VellomarkAPIConfig.h"
#include "Core/VellomarkError.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <coroutine>
#include <memory>

namespace vellomark {

namespace {

// Waits until the reply finishes or is destroyed (with its network manager). After a
// destruction the waiter resumes from the event loop, never inside the destructor.
class ReplyDone {
public:
    explicit ReplyDone(QPointer<QNetworkReply> reply) : reply_(std::move(reply)) {}

    bool await_ready() const noexcept { return !reply_ || reply_->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        auto resumed = std::make_shared<bool>(false);
        auto resume = [waiter, resumed] {
            if (!*resumed) {
                *resumed = true;
                waiter.resume();
            }
        };
        QObject::connect(reply_, &QNetworkReply::finished, reply_, resume);
        QObject::connect(reply_, &QObject::destroyed, [resume] { QTimer::singleShot(0, resume); });
    }
    void await_resume() const noexcept {}

private:
    QPointer<QNetworkReply> reply_;
};

BackendTransportError cancelledError(QNetworkReply::NetworkError code)
{
    return BackendTransportError(BackendTransportError::Reason::Cancelled, code, QStringLiteral("cancelled"));
}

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
    if (!VellomarkAPIConfig::mayCarryCredentials(request.url())) {
        throw VellomarkError::invalidAIResponse(kInsecureBackendMessage);
    }
    request.setRawHeader(QByteArrayLiteral("Authorization"), session->authorizationHeaderValue.toUtf8());
}

QNetworkRequest makeBackendRequest(const QUrl& url, std::chrono::milliseconds timeout)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    return request;
}

QCoro::Task<BackendResponse> sendBackendRequest(QNetworkAccessManager& network, QNetworkRequest request,
                                                QByteArray verb, QByteArray body, std::stop_token stop,
                                                std::optional<qint64> maxBodyBytes)
{
    auto* payload = new QBuffer();
    payload->setData(body);
    QPointer<QNetworkReply> reply = network.sendCustomRequest(request, verb, payload);
    payload->setParent(reply);
    // The network manager deletes its replies when it goes: only a reply still there is ours.
    const auto owner = qScopeGuard([reply] {
        if (reply) {
            reply->deleteLater();
        }
    });

    // A stop is handled on the reply's thread at its next event, never inside the call
    // that requested it.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto cancel = [cancelled, reply] {
        if (!reply) {
            return;
        }
        QMetaObject::invokeMethod(
            reply.data(),
            [cancelled, reply] {
                if (reply && !reply->isFinished()) {
                    *cancelled = true;
                    reply->abort();
                }
            },
            Qt::QueuedConnection);
    };
    std::stop_callback onStop(stop, cancel);
    auto tooLarge = std::make_shared<bool>(false);
    if (maxBodyBytes) {
        const qint64 limit = *maxBodyBytes;
        auto check = [tooLarge, reply, limit] {
            if (!reply || reply->isFinished() || *tooLarge) {
                return;
            }
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            if (reply->bytesAvailable() > limit || (announced.isValid() && announced.toLongLong() > limit)) {
                *tooLarge = true;
                reply->abort();
            }
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, check);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, check);
    }
    ReplyDone done(reply);
    co_await done;

    if (!reply) {
        throw cancelledError(QNetworkReply::OperationCanceledError); // the network manager is gone
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*cancelled) {
        throw cancelledError(reply->error());
    }
    if (*tooLarge || (maxBodyBytes && reply->bytesAvailable() > *maxBodyBytes)) {
        throw BackendTransportError(BackendTransportError::Reason::Failed, QNetworkReply::UnknownContentError,
                                    kBackendAnswerTooLargeMessage);
    }
    if (!status.isValid()) {
        const QNetworkReply::NetworkError error = reply->error();
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
            throw BackendTransportError(BackendTransportError::Reason::TimedOut, error,
                                        QStringLiteral("The request timed out."));
        }
        throw BackendTransportError(BackendTransportError::Reason::Failed, error,
                                    error == QNetworkReply::NoError
                                        ? QStringLiteral("No answer from the server.")
                                        : reply->errorString());
    }
    co_return BackendResponse{status.toInt(), reply->readAll()};
}

} // namespace vellomark
