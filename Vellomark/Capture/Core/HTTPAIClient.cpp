/*
 * Posts a text to the extraction endpoint as JSON and turns the answer into normalised task
 * candidates. extractTasks copies the client's fields into its own frame, waits for the device
 * identifier when a store is given, builds the request and its body, waits for the exchange and
 * decodes the envelope. A step that fails ends the coroutine with an exception, so later steps
 * rely on what earlier ones produced.
 */
#include "Capture/Core/HTTPAIClient.h"

#include "Core/AIWebResult.h"
#include "Core/BackendExchangeError.h"
#include "Core/BackendRequest.h"
#include "Core/BackgroundWork.h"
#include "Core/JsonCoding.h"
#include "Core/TaskCandidateSchema.h"
#include "Core/VellomarkAPIConfig.h"
#include "Core/VellomarkError.h"

#include <QCoroFuture>
#include <QLocale>
#include <QTimeZone>

#include <exception>
#include <variant>

namespace vellomark {

namespace {

// The device identifier, asked for on a worker thread: the keychain may take its time
// (a slow bus, an unlock prompt).
QCoro::Task<QString> deviceIdentifier(const std::shared_ptr<DeviceIdentityProviding>& store)
{
    using Outcome = std::variant<QString, std::exception_ptr>;
    // Awaitables are named first: g++ 12 destroys temporaries of a co_await expression
    // twice.
    QFuture<Outcome> pending = runInBackground([store]() -> Outcome {
        // The exception crosses back from the worker as a value and is rethrown after the await,
        // so the caller gets the store's own failure.
        try {
            return store->anonymousDeviceID();
        } catch (...) {
            return std::current_exception();
        }
    });
    const Outcome outcome = co_await pending;
    if (const auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
        std::rethrow_exception(*failure);
    }
    co_return std::get<QString>(outcome);
}

} // namespace

QJsonObject ExtractTasksRequest::toJson() const
{
    QJsonObject object{
        {QStringLiteral("ocr_text"), ocrText},
        {QStringLiteral("timezone"), timezone},
        {QStringLiteral("locale"), locale},
    };
    json::insertOptional(object, "device_id", deviceID);
    json::insertOptional(object, "idempotency_key", idempotencyKey);
    return object;
}

// An empty generator is replaced here, so extractTasks can call it without a test. The clock is
// kept by address and handed to each call's limits, so it must outlive the client and any call
// still running.
HTTPAIClient::HTTPAIClient(QUrl endpoint, QNetworkAccessManager* session,
                           std::shared_ptr<DeviceIdentityProviding> deviceIdentityStore,
                           std::shared_ptr<AuthSessionProviding> authSessionProvider,
                           IdempotencyKeyGenerator idempotencyKeyGenerator, std::chrono::milliseconds timeout,
                           Clock& clock)
    : endpoint_(std::move(endpoint)), session_(session), deviceIdentityStore_(std::move(deviceIdentityStore)),
      authSessionProvider_(std::move(authSessionProvider)),
      idempotencyKeyGenerator_(idempotencyKeyGenerator
                                   ? std::move(idempotencyKeyGenerator)
                                   : IdempotencyKeyGenerator([] { return uuidText(QUuid::createUuid()); })),
      timeout_(timeout), clock_(&clock)
{
}

QCoro::Task<TaskExtractionResult> HTTPAIClient::extractTasks(QString text, std::stop_token stop)
{
    // Copies: the call goes on even when the client is destroyed meanwhile.
    QUrl endpoint = endpoint_;
    // A guarded pointer, because the manager can be destroyed while the identifier is awaited.
    QPointer<QNetworkAccessManager> session = session_;
    std::shared_ptr<DeviceIdentityProviding> deviceIdentityStore = deviceIdentityStore_;
    std::shared_ptr<AuthSessionProviding> authSessionProvider = authSessionProvider_;
    IdempotencyKeyGenerator idempotencyKeyGenerator = idempotencyKeyGenerator_;
    std::chrono::milliseconds timeout = timeout_;
    const BackendRequestLimits limits{kMaxAnswerBytes, kMaxHeaderBytes, kRequestDeadline, clock_};
    const bool secure = VellomarkAPIConfig::mayCarryCredentials(endpoint);

    std::optional<QString> deviceID;
    if (deviceIdentityStore) {
        // Tested before the lookup, so an endpoint that may not carry credentials fails without
        // the store being asked.
        if (!secure) {
            throw VellomarkError::invalidAIResponse(kInsecureBackendMessage);
        }
        // The lookup takes the store by reference; the local copy above lives in this coroutine's
        // frame and keeps that reference valid across the await.
        QCoro::Task<QString> lookup = deviceIdentifier(deviceIdentityStore);
        deviceID = co_await std::move(lookup);
        // The lookup does not watch the stop token, so a stop requested meanwhile is noticed only
        // here, once the lookup has ended.
        if (stop.stop_requested()) {
            throw BackendTransportError(BackendTransportError::Reason::Cancelled,
                                        QNetworkReply::OperationCanceledError, QStringLiteral("cancelled"));
        }
    }

    QNetworkRequest request = makeBackendRequest(endpoint, timeout);
    applyAuthorization(request, authSessionProvider.get());

    ExtractTasksRequest body{text, QString::fromUtf8(QTimeZone::systemTimeZoneId()), QLocale::system().name(),
                             deviceID, std::nullopt};
    if (deviceID) {
        body.idempotencyKey = idempotencyKeyGenerator();
    }
    // Null when no manager was given or it went away during the lookup. Nothing suspends between
    // this test and the dereference below.
    if (!session) {
        throw BackendTransportError(BackendTransportError::Reason::Failed, QNetworkReply::UnknownNetworkError,
                                    QStringLiteral("The network is not available."));
    }
    QCoro::Task<BackendResponse> exchange =
        sendBackendRequest(*session, request, QByteArrayLiteral("POST"),
                           QJsonDocument(body.toJson()).toJson(QJsonDocument::Compact), stop, limits);
    const BackendResponse response = co_await std::move(exchange);

    // Must come before the range test, which dereferences the optional status.
    if (!response.statusCode) {
        throw BackendExchangeError(std::nullopt, kNoHTTPResponseMessage);
    }
    // Both ends count as success: 200 and 299 pass, 199 and 300 fail. The status travels with the
    // error.
    if (*response.statusCode < 200 || *response.statusCode > 299) {
        throw BackendExchangeError(response.statusCode, kUnavailableMessage);
    }
    const auto envelope =
        AIWebResult<TaskExtractionResult>::decode(response.body, decodeTaskExtractionPayload);
    // A 2xx answer can still report a failure inside its envelope; the backend's own message is
    // then preferred to the fixed one. Passing this test is also what allows data to be
    // dereferenced below.
    if (!envelope.isSuccess()) {
        throw VellomarkError::invalidAIResponse(envelope.userMessage.value_or(kExtractionFailedMessage));
    }
    TaskExtractionResult result = *envelope.data;
    // Candidates are normalised in place. One that is refused, for a blank title say, throws and
    // so fails the whole extraction, not just that candidate.
    for (TaskCandidate& candidate : result.tasks) {
        candidate = TaskCandidateSchema::normalized(candidate);
    }
    co_return result;
}

} // namespace vellomark
