#include "Core/BackendRequest.h"

#include "Core/TextMetrics.h"
#include "Core/VellomarkAPIConfig.h"
#include "Core/VellomarkError.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QPointer>

#include <atomic>
#include <memory>

namespace vellomark {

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
                                                QByteArray verb, QByteArray body, std::stop_token stop)
{
    auto* payload = new QBuffer();
    payload->setData(body);
    QPointer<QNetworkReply> reply = network.sendCustomRequest(request, verb, payload);
    payload->setParent(reply);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        reply, [](QNetworkReply* r) { r->deleteLater(); });

    // A stop is handled on the reply's thread at its next event, never inside the call
    // that requested it.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto cancel = [cancelled, reply] {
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
    if (!reply->isFinished()) {
        co_await reply.data();
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*cancelled) {
        throw BackendTransportError(BackendTransportError::Reason::Cancelled, reply->error(),
                                    QStringLiteral("cancelled"));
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
