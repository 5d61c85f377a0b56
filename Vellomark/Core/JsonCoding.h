#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <stdexcept>

namespace vellomark {

// Thrown when a stored or received JSON value does not have the shape its reader needs:
// a missing required key, a null where a value is required, a wrong type or an
// enumeration text that no case has.
class JsonDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A UUID as upper-case hexadecimal text with hyphens (8-4-4-4-12).
QString uuidText(const QUuid& uuid);
// Reads the 8-4-4-4-12 form in either letter case; anything else gives nothing.
std::optional<QUuid> uuidFromText(const QString& text);

// An instant as ISO 8601 internet date-time text in UTC with whole seconds and the zone
// letter Z ("2026-03-01T08:30:00Z"); the fraction of a second is dropped.
QString iso8601Text(const QDateTime& instant);
// The same with milliseconds ("2026-03-01T08:30:00.250Z"), for values that must keep them.
QString iso8601TextWithMilliseconds(const QDateTime& instant);

// Whether `instant` is valid and falls in the years 1...9999 in UTC, the range the text
// forms above can be read back from.
bool isIso8601Representable(const QDateTime& instant);

// An instant as the number of seconds since the reference date 2001-01-01T00:00:00Z (the
// stored form of dates in user-defaults data), with millisecond precision.
double referenceDateSeconds(const QDateTime& instant);
// Reads that number back; nothing for a value that is not finite or lies further than
// about 3,000 years from the reference date (no recording time, and beyond the date
// arithmetic).
std::optional<QDateTime> dateFromReferenceDateSeconds(double seconds);

enum class FractionalSeconds { Rejected, Accepted };
// Reads a full internet date-time: date, "T", time with seconds, and a zone that is "Z"
// or a "+hh:mm" / "-hh:mm" offset. A bare date, a missing zone or (unless accepted) a
// fraction of a second gives nothing, and so does an instant outside the years 1...9999
// in UTC (which could not be written back in the same form). The result is in UTC.
std::optional<QDateTime> dateFromIso8601(const QString& text,
                                         FractionalSeconds fractions = FractionalSeconds::Rejected);

// Strict readers of one key of a JSON object. A required key must be present, not null
// and of the right type; an optional key may be absent or null but, when present, must
// be of the right type. Every violation throws JsonDecodingError naming the key.
namespace json {

QString requiredString(const QJsonObject& object, const char* key);
std::optional<QString> optionalString(const QJsonObject& object, const char* key);
QUuid requiredUuid(const QJsonObject& object, const char* key);
std::optional<QUuid> optionalUuid(const QJsonObject& object, const char* key);
bool requiredBool(const QJsonObject& object, const char* key);
double requiredDouble(const QJsonObject& object, const char* key);
// A JSON number without a fractional part that fits in 64 bits.
std::optional<qint64> optionalInt64(const QJsonObject& object, const char* key);
// A JSON number without a fractional part that fits in 32 bits.
std::optional<qint32> optionalInt32(const QJsonObject& object, const char* key);
QStringList requiredStringList(const QJsonObject& object, const char* key);
QDateTime requiredDate(const QJsonObject& object, const char* key,
                       FractionalSeconds fractions = FractionalSeconds::Rejected);
std::optional<QDateTime> optionalDate(const QJsonObject& object, const char* key,
                                      FractionalSeconds fractions = FractionalSeconds::Rejected);

// An enumeration stored as its raw text; `fromRaw` maps a text to the case or nothing.
template <typename FromRaw> auto requiredEnum(const QJsonObject& object, const char* key, FromRaw fromRaw)
{
    const QString raw = requiredString(object, key);
    auto value = fromRaw(raw);
    if (!value) {
        throw JsonDecodingError(std::string("unknown value for key \"") + key + "\"");
    }
    return *value;
}

template <typename FromRaw>
auto optionalEnum(const QJsonObject& object, const char* key, FromRaw fromRaw) -> decltype(fromRaw(QString()))
{
    const auto raw = optionalString(object, key);
    if (!raw) {
        return std::nullopt;
    }
    auto value = fromRaw(*raw);
    if (!value) {
        throw JsonDecodingError(std::string("unknown value for key \"") + key + "\"");
    }
    return value;
}

// Writers that leave an absent optional out (no null is written).
void insertOptional(QJsonObject& object, const char* key, const std::optional<QString>& value);
void insertOptional(QJsonObject& object, const char* key, const std::optional<qint64>& value);
void insertOptional(QJsonObject& object, const char* key, const std::optional<qint32>& value);

} // namespace json

} // namespace vellomark
