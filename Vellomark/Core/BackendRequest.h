#pragma once

#include "Core/AuthSessionProviding.h"
#include "Core/Clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <stop_token>

class QNetworkAccessManager;

namespace vellomark {

// A request to the backend that got no HTTP answer: no connection, a time-out, a
// cancellation. The message describes it for the user ("The request timed out.",
// "cancelled", or the network layer's description).
class BackendTransportError : public std::runtime_error {
public:
    enum class Reason { Failed, TimedOut, Cancelled };
    BackendTransportError(Reason reason, QNetworkReply::NetworkError code, const QString& message)
        : std::runtime_error(message.toStdString()), reason_(reason), code_(code)
    {
    }
    Reason reason() const { return reason_; }
    QNetworkReply::NetworkError code() const { return code_; }

private:
    Reason reason_;
    QNetworkReply::NetworkError code_;
};

// The message of a request refused because it would send the Authorization header or
// the device identifier in clear over the network.
inline const QString kInsecureBackendMessage =
    QStringLiteral("Refusing to send account or device information over an unencrypted connection. Use an "
                   "https backend address.");

// Sets the "Authorization" header from the provider's current session, unless there is
// no provider, no session, or a value that is blank after trimming (then the request is
// left as it is). Throws VellomarkError::invalidAIResponse(kInsecureBackendMessage) when
// the header would go to a URL that may not carry credentials (see
// VellomarkAPIConfig::mayCarryCredentials).
void applyAuthorization(QNetworkRequest& request, const AuthSessionProviding* provider);

// What the backend answered.
struct BackendResponse {
    // The HTTP status; nothing when the answer was not HTTP.
    std::optional<int> statusCode;
    QByteArray body;
};

// A request of the backend clients: JSON in, JSON out, no redirects followed (a
// redirect is an answer like any other non-2xx status), an inactivity time-out.
QNetworkRequest makeBackendRequest(const QUrl& url, std::chrono::milliseconds timeout);

// The message of an answer whose header or body grew past the caller's limit.
inline const QString kBackendAnswerTooLargeMessage = QStringLiteral("The server's answer is too large.");

// What one exchange may cost. The request's transfer time-out only ends a transfer that
// stands still; a server that sends a byte now and then keeps it alive, so callers that
// must not wait forever give a deadline as well.
struct BackendRequestLimits {
    // The longest body: an answer whose body (announced or received) is longer is
    // aborted as it arrives.
    std::optional<qint64> maxBodyBytes;
    // The most bytes of header fields (names and values): a longer header, or one the
    // network layer could not take at all, is refused when it is complete (the deadline
    // bounds a header that never completes).
    std::optional<qint64> maxHeaderBytes;
    // The longest the whole exchange may take, from the call on (waiting for a connection
    // included), on `clock` (the system clock when null).
    std::optional<std::chrono::milliseconds> deadline;
    Clock* clock = nullptr;
};

// Sends `request` with `verb` and `body` and waits for the whole answer. Throws
// BackendTransportError when no HTTP answer came; a stop request aborts the transfer
// (Reason::Cancelled, message "cancelled"), and so does the deadline (Reason::TimedOut,
// "The request timed out."). An answer over a size limit fails with Reason::Failed and
// kBackendAnswerTooLargeMessage.
QCoro::Task<BackendResponse> sendBackendRequest(QNetworkAccessManager& network, QNetworkRequest request,
                                                QByteArray verb, QByteArray body, std::stop_token stop = {},
                                                BackendRequestLimits limits = {});

} // namespace vellomark
