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

const QString kTimedOutMessage = QStringLiteral("The request timed out.");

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
                                                BackendRequestLimits limits)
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

    // Why the transfer was aborted, if it was.
    enum class Abort { None, Cancelled, TimedOut, TooLarge };
    auto aborted = std::make_shared<std::atomic<Abort>>(Abort::None);
    // Aborts on the reply's thread at its next event, never inside the call that asked
    // for it (a stop request, a clock callback).
    auto abortLater = [aborted, reply](Abort reason) {
        if (!reply) {
            return;
        }
        QMetaObject::invokeMethod(
            reply.data(),
            [aborted, reply, reason] {
                if (reply && !reply->isFinished() && *aborted == Abort::None) {
                    *aborted = reason;
                    reply->abort();
                }
            },
            Qt::QueuedConnection);
    };
    std::stop_callback onStop(stop, [abortLater] { abortLater(Abort::Cancelled); });
    std::unique_ptr<ClockTimer> deadline;
    if (limits.deadline) {
        Clock& clock = limits.clock ? *limits.clock : SystemClock::shared();
        deadline = clock.schedule(*limits.deadline, [abortLater] { abortLater(Abort::TimedOut); });
    }
    // The header is measured once, when it is complete; the body as it arrives.
    auto checkSize = [aborted, reply, limits](bool headerComplete) {
        if (!reply || reply->isFinished() || *aborted != Abort::None) {
            return;
        }
        bool tooLarge = false;
        if (limits.maxBodyBytes) {
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            tooLarge = reply->bytesAvailable() > *limits.maxBodyBytes ||
                       (announced.isValid() && announced.toLongLong() > *limits.maxBodyBytes);
        }
        if (limits.maxHeaderBytes && headerComplete &&
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            // The network layer drops every field of a header past its own limits (a field
            // over 100 KiB, more than 100 fields) and reads on: an answer without a single
            // field is one of those.
            const auto fields = reply->rawHeaderPairs();
            qint64 headerBytes = 0;
            for (const auto& [name, value] : fields) {
                headerBytes += name.size() + value.size();
            }
            tooLarge = tooLarge || fields.isEmpty() || headerBytes > *limits.maxHeaderBytes;
        }
        if (tooLarge) {
            *aborted = Abort::TooLarge;
            reply->abort();
        }
    };
    if (limits.maxBodyBytes || limits.maxHeaderBytes) {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [checkSize] { checkSize(true); });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [checkSize] { checkSize(false); });
    }
    ReplyDone done(reply);
    co_await done;
    deadline.reset();

    if (!reply) {
        throw cancelledError(QNetworkReply::OperationCanceledError); // the network manager is gone
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    switch (aborted->load()) {
    case Abort::Cancelled:
        throw cancelledError(reply->error());
    case Abort::TimedOut:
        throw BackendTransportError(BackendTransportError::Reason::TimedOut, QNetworkReply::TimeoutError,
                                    kTimedOutMessage);
    case Abort::TooLarge:
        throw BackendTransportError(BackendTransportError::Reason::Failed, QNetworkReply::UnknownContentError,
                                    kBackendAnswerTooLargeMessage);
    case Abort::None:
        break;
    }
    if (limits.maxBodyBytes && reply->bytesAvailable() > *limits.maxBodyBytes) {
        throw BackendTransportError(BackendTransportError::Reason::Failed, QNetworkReply::UnknownContentError,
                                    kBackendAnswerTooLargeMessage);
    }
    if (!status.isValid()) {
        const QNetworkReply::NetworkError error = reply->error();
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
            throw BackendTransportError(BackendTransportError::Reason::TimedOut, error, kTimedOutMessage);
        }
        throw BackendTransportError(BackendTransportError::Reason::Failed, error,
                                    error == QNetworkReply::NoError
                                        ? QStringLiteral("No answer from the server.")
                                        : reply->errorString());
    }
    co_return BackendResponse{status.toInt(), reply->readAll()};
}

} // namespace vellomark
