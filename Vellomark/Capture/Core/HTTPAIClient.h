#pragma once

#include "Capture/Core/AIClient.h"
#include "Core/AuthSessionProviding.h"
#include "Core/Clock.h"
#include "Core/DeviceIdentityStore.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace vellomark {

// The request body of an extraction: {"ocr_text", "timezone", "locale"} and, when there
// is a device identifier, "device_id" and a fresh "idempotency_key".
struct ExtractTasksRequest {
    QString ocrText;
    QString timezone;
    QString locale;
    std::optional<QString> deviceID;
    std::optional<QString> idempotencyKey;

    bool operator==(const ExtractTasksRequest&) const = default;
    QJsonObject toJson() const;
};

// Extraction through the backend: POST of the text to the extraction endpoint, answered
// by an AIWebResult whose data is a TaskExtractionResult.
//
// The device identifier (when a store is given) and the Authorization header (when the
// provider has a session) are sent only over https or plain http to a loopback host;
// any other endpoint fails the call with kInsecureBackendMessage before anything is
// sent. Redirects are not followed.
//
// Failures, in the order they are checked: the device identity store's own failure;
// BackendTransportError (no connection, the time-out, cancellation); "AI service did not
// return an HTTP response."; a status outside 200...299: "AI service is unavailable.
// Please try again later." (the body is not read; both are BackendExchangeError, which
// keeps the status); an unreadable answer
// (JsonDecodingError, "Invalid ISO-8601 date." for a date); a code other than "S000000"
// or no data: the answer's userMessage or "AI extraction failed. Please try again
// later."; a candidate with a blank title: "Task title is required.". Nothing is retried.
//
// The call keeps what it needs, so the client may go away while a call is running.
class HTTPAIClient final : public AIClient {
public:
    static constexpr std::chrono::milliseconds kRequestTimeout{30'000};
    static inline const QString kNoHTTPResponseMessage =
        QStringLiteral("AI service did not return an HTTP response.");
    static inline const QString kUnavailableMessage =
        QStringLiteral("AI service is unavailable. Please try again later.");
    static inline const QString kExtractionFailedMessage =
        QStringLiteral("AI extraction failed. Please try again later.");

    using IdempotencyKeyGenerator = std::function<QString()>;

    // `idempotencyKeyGenerator` empty: a new upper-case UUID per request. `timeout`: how
    // long the transfer may stand still. `clock`: where kRequestDeadline runs.
    HTTPAIClient(QUrl endpoint, QNetworkAccessManager* session,
                 std::shared_ptr<DeviceIdentityProviding> deviceIdentityStore,
                 std::shared_ptr<AuthSessionProviding> authSessionProvider,
                 IdempotencyKeyGenerator idempotencyKeyGenerator = {},
                 std::chrono::milliseconds timeout = kRequestTimeout, Clock& clock = SystemClock::shared());

    // How long a call may take in all (a server that sends a byte now and then does not hold
    // it), and how large an answer may be. A call past the deadline, or an answer over a
    // limit, fails with BackendTransportError like the time-out.
    static constexpr std::chrono::milliseconds kRequestDeadline{60'000};
    static constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxHeaderBytes = 64 * 1024;

    QCoro::Task<TaskExtractionResult> extractTasks(QString text, std::stop_token stop = {}) override;

    const QUrl& endpoint() const { return endpoint_; }

private:
    QUrl endpoint_;
    QPointer<QNetworkAccessManager> session_;
    std::shared_ptr<DeviceIdentityProviding> deviceIdentityStore_;
    std::shared_ptr<AuthSessionProviding> authSessionProvider_;
    IdempotencyKeyGenerator idempotencyKeyGenerator_;
    std::chrono::milliseconds timeout_;
    Clock* clock_;
};

} // namespace vellomark
