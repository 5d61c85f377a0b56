#pragma once

#include "Core/JsonCoding.h"
#include "Core/TaskCandidate.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace vellomark {

// A backend date that is no ISO 8601 internet date-time with a zone.
class BackendDateError : public JsonDecodingError {
public:
    BackendDateError() : JsonDecodingError("Invalid ISO-8601 date.") {}
};

// The message of every other answer that cannot be read.
inline constexpr const char* kUnreadableBackendAnswer =
    "The data couldn't be read because it isn't in the correct format.";

// A date of a backend answer: ISO 8601 text with a zone, with or without a fraction of a
// second. Throws BackendDateError.
QDateTime decodeBackendDate(const QJsonValue& value);

// The payload of an extraction answer: a TaskExtractionResult read strictly, its due
// dates read as backend dates. Throws JsonDecodingError or BackendDateError.
TaskExtractionResult decodeTaskExtractionPayload(const QJsonValue& data);

// The envelope of every backend answer: {"code", "debugMessage", "userMessage", "data"}.
// "code" is required text; the messages are optional text (null allowed); "data", when
// present and not null, must read as the call's payload, or the whole answer fails.
// Unknown keys are ignored.
template <typename Payload> struct AIWebResult {
    static constexpr const char* kSuccessCode = "S000000";

    QString code;
    std::optional<QString> debugMessage;
    // A finished message for the user.
    std::optional<QString> userMessage;
    std::optional<Payload> data;

    // Exactly "S000000" with data present.
    bool isSuccess() const { return code == QLatin1String(kSuccessCode) && data.has_value(); }

    // Reads an answer body; `decodePayload` turns the "data" value into the payload and
    // throws JsonDecodingError when it cannot. Throws BackendDateError for an unreadable
    // date and JsonDecodingError(kUnreadableBackendAnswer) for anything else.
    template <typename DecodePayload>
    static AIWebResult decode(const QByteArray& body, DecodePayload decodePayload)
    {
        try {
            QJsonParseError parseError{};
            const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
            if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
                throw JsonDecodingError(kUnreadableBackendAnswer);
            }
            const QJsonObject object = document.object();
            AIWebResult result;
            result.code = json::requiredString(object, "code");
            result.debugMessage = json::optionalString(object, "debugMessage");
            result.userMessage = json::optionalString(object, "userMessage");
            const QJsonValue data = object.value(QLatin1String("data"));
            if (!data.isUndefined() && !data.isNull()) {
                result.data = decodePayload(data);
            }
            return result;
        } catch (const BackendDateError&) {
            throw;
        } catch (const JsonDecodingError&) {
            throw JsonDecodingError(kUnreadableBackendAnswer);
        }
    }
};

} // namespace vellomark
