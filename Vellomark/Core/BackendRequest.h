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
    // TooLarge: the answer passed its limit and was cut off.
    enum class Reason { Failed, TimedOut, Cancelled, TooLarge };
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

// What one read from a backend connection takes at most; the socket keeps no more than
// this between two reads, so an answer over a limit costs at most the limit and one read.
inline constexpr qint64 kBackendReadBufferBytes = 64 * 1024;
// The system's receive buffer asked for a backend connection: left to itself it grows to
// many megabytes, far more than an answer may hold.
inline constexpr int kBackendReceiveBufferBytes = 256 * 1024;

// A request of the backend clients: JSON in, JSON out, an inactivity time-out.
QNetworkRequest makeBackendRequest(const QUrl& url, std::chrono::milliseconds timeout);

// The message of an answer whose header or body grew past the caller's limit.
inline const QString kBackendAnswerTooLargeMessage = QStringLiteral("The server's answer is too large.");

// What one exchange may cost. The request's transfer time-out only ends a transfer that
// stands still; a server that sends a byte now and then keeps it alive, so callers that
// must not wait forever give a deadline as well.
struct BackendRequestLimits {
    static constexpr qint64 kDefaultMaxBodyBytes = 4 * 1024 * 1024;
    static constexpr qint64 kDefaultMaxHeaderBytes = 64 * 1024;

    // The most bytes of body as they come over the connection (the framing of a chunked
    // body included); a longer announced length is refused before the body is read.
    qint64 maxBodyBytes = kDefaultMaxBodyBytes;
    // The most bytes of header, status lines and line ends included.
    qint64 maxHeaderBytes = kDefaultMaxHeaderBytes;
    // The longest the whole exchange may take, from the call on (connecting included), on
    // `clock` (the system clock when null).
    std::optional<std::chrono::milliseconds> deadline;
    Clock* clock = nullptr;
};

// Sends `request` (its URL, raw headers and transfer time-out) with `verb` and `body` over
// a connection of its own, and waits for the whole answer. Redirects are answers like any
// other; no content coding is asked for. The connection lives with `network` (its proxy
// is used) and ends with the exchange: the moment an answer is complete, fails, passes a
// limit, stands still too long, or the deadline or a stop request comes, the connection is
// dropped and nothing more is read from it.
//
// Throws BackendTransportError when no complete HTTP answer came: a stop request or a
// network manager that went away (Reason::Cancelled, message "cancelled"), the transfer
// time-out or the deadline (Reason::TimedOut, "The request timed out."), an answer over a
// limit (Reason::Failed, kBackendAnswerTooLargeMessage), bytes that are no HTTP answer or
// a connection failure (Reason::Failed, the network's description).
QCoro::Task<BackendResponse> sendBackendRequest(QNetworkAccessManager& network, QNetworkRequest request,
                                                QByteArray verb, QByteArray body, std::stop_token stop = {},
                                                BackendRequestLimits limits = {});

} // namespace vellomark
