/*
 * Reads typed values out of JSON objects and converts UUIDs and dates to and from their stored
 * forms. The readers in the json namespace share one path: presentValue() treats an absent key and
 * null alike, requiredValue() turns that into an exception, and helpers such as stringOf() and
 * dateOf() check the type. The text parsers report bad input by an empty optional, which those
 * helpers turn into a JsonDecodingError. Dates are written by a fast formatter that leaves years
 * it cannot handle to Qt.
 */
#include "Core/JsonCoding.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <string>

namespace vellomark {

namespace {

JsonDecodingError missingKey(const char* key)
{
    return JsonDecodingError(std::string("missing or null value for key \"") + key + "\"");
}

JsonDecodingError wrongType(const char* key)
{
    return JsonDecodingError(std::string("wrong type or form for key \"") + key + "\"");
}

// The value under `key`, or nothing when the key is absent or holds null.
std::optional<QJsonValue> presentValue(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return value;
}

QJsonValue requiredValue(const QJsonObject& object, const char* key)
{
    auto value = presentValue(object, key);
    if (!value) {
        throw missingKey(key);
    }
    return *value;
}

template <typename Int> std::optional<Int> integralNumber(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // The upper bound is minus the minimum because the largest 64-bit integer has no exact double,
    // while 2^63 has. For 32 bits, 2147483647 passes and 2147483648 does not; 3.0 counts as whole,
    // 3.5 does not.
    if (!std::isfinite(number) || std::trunc(number) != number ||
        number < static_cast<double>(std::numeric_limits<Int>::min()) ||
        number >= -static_cast<double>(std::numeric_limits<Int>::min())) {
        return std::nullopt;
    }
    return static_cast<Int>(number);
}

template <typename Int> std::optional<Int> optionalIntegral(const QJsonObject& object, const char* key)
{
    auto value = presentValue(object, key);
    if (!value) {
        return std::nullopt;
    }
    // Absent and unusable are kept apart: a missing or null key gave nothing above, but 2.5 or a
    // string throws.
    auto number = integralNumber<Int>(*value);
    if (!number) {
        throw wrongType(key);
    }
    return number;
}

QString stringOf(const QJsonValue& value, const char* key)
{
    if (!value.isString()) {
        throw wrongType(key);
    }
    return value.toString();
}

QDateTime dateOf(const QJsonValue& value, const char* key, FractionalSeconds fractions)
{
    auto date = dateFromIso8601(stringOf(value, key), fractions);
    if (!date) {
        throw wrongType(key);
    }
    return *date;
}

QUuid uuidOf(const QJsonValue& value, const char* key)
{
    auto uuid = uuidFromText(stringOf(value, key));
    if (!uuid) {
        throw wrongType(key);
    }
    return *uuid;
}

} // namespace

QString uuidText(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(const QString& text)
{
    // The pattern is needed because QUuid::fromString() also takes other forms, such as one in
    // braces. \z, unlike $, does not let a trailing line feed through.
    static const QRegularExpression form(
        QStringLiteral("\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    if (!form.match(text).hasMatch()) {
        return std::nullopt;
    }
    return QUuid::fromString(text);
}

namespace {

// Formats the UTC fields directly: exports write tens of thousands of dates, and
// QDateTime::toString is several times slower. Years outside 0...9999 go through Qt.
std::optional<QString> fastIso8601Text(const QDateTime& instant, bool withMilliseconds)
{
    // An empty text, not an empty optional: the caller returns it and does not try the Qt path.
    if (!instant.isValid()) {
        return QString();
    }
    const qint64 milliseconds = instant.toMSecsSinceEpoch();
    // Rounds down, also before 1970, where plain division would round towards zero. For -1
    // millisecond, seconds and days are both -1, secondOfDay is 86399 and the milliseconds are
    // 999: 1969-12-31T23:59:59.999Z.
    const qint64 seconds = milliseconds >= 0 ? milliseconds / 1000 : -((-milliseconds + 999) / 1000);
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const qint64 secondOfDay = seconds - days * 86400;
    const QDate date = QDate(1970, 1, 1).addDays(days);
    if (!date.isValid() || date.year() < 0 || date.year() > 9999) {
        return std::nullopt;
    }
    // The longest text, with milliseconds, takes 23 characters; the Z is added after the buffer is
    // copied.
    char buffer[24];
    char* out = buffer;
    // Fills from the last digit back, so short numbers get leading zeros: put(7, 2) writes "07".
    const auto put = [&out](qint64 value, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            out[i] = char('0' + value % 10);
            value /= 10;
        }
        out += digits;
    };
    const auto separator = [&out](char c) { *out++ = c; };
    put(date.year(), 4);
    separator('-');
    put(date.month(), 2);
    separator('-');
    put(date.day(), 2);
    separator('T');
    put(secondOfDay / 3600, 2);
    separator(':');
    put(secondOfDay / 60 % 60, 2);
    separator(':');
    put(secondOfDay % 60, 2);
    if (withMilliseconds) {
        separator('.');
        put(milliseconds - seconds * 1000, 3);
    }
    QString text = QString::fromLatin1(buffer, out - buffer);
    text += QLatin1Char('Z');
    return text;
}

} // namespace

namespace {

// Seconds from 1970 to the reference date 2001-01-01T00:00:00Z.
constexpr qint64 kReferenceDateOffsetSeconds = 978'307'200;
// Keeps the product with 1000 within 1e14, well inside a qint64, so llround() has a defined
// result.
constexpr double kLargestReferenceDateSeconds = 1e11;

} // namespace

double referenceDateSeconds(const QDateTime& instant)
{
    // Subtracts in whole milliseconds before dividing, so the difference is exact: 1250
    // milliseconds past the reference date give 1.25.
    return double(instant.toMSecsSinceEpoch() - kReferenceDateOffsetSeconds * 1000) / 1000.0;
}

std::optional<QDateTime> dateFromReferenceDateSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLargestReferenceDateSeconds) {
        return std::nullopt;
    }
    // Rounds to the nearest millisecond, since cutting a product just below a whole number would
    // lose one.
    const qint64 milliseconds = std::llround(seconds * 1000.0) + kReferenceDateOffsetSeconds * 1000;
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

bool isIso8601Representable(const QDateTime& instant)
{
    if (!instant.isValid()) {
        return false;
    }
    // The year is taken in UTC, because a local date near either end of the range may fall in
    // another year there.
    const int year = instant.toUTC().date().year();
    return year >= 1 && year <= 9999;
}

QString iso8601Text(const QDateTime& instant)
{
    if (auto text = fastIso8601Text(instant, false)) {
        return *text;
    }
    const QDateTime utc = instant.toUTC();
    return utc.addMSecs(-utc.time().msec()).toString(Qt::ISODate);
}

QString iso8601TextWithMilliseconds(const QDateTime& instant)
{
    if (auto text = fastIso8601Text(instant, true)) {
        return *text;
    }
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> dateFromIso8601(const QString& text, FractionalSeconds fractions)
{
    // Groups 1 to 6 are the date and time, 7 the fraction, 8 the whole zone, 9 its sign, 10 and 11
    // the offset. The pattern fixes just the shape; ranges are checked below.
    static const QRegularExpression form(
        QStringLiteral("\\A(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,9}))?(Z|([+-])("
                       "\\d{2}):(\\d{2}))\\z"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QString fraction = match.captured(7);
    if (!fraction.isEmpty() && fractions == FractionalSeconds::Rejected) {
        return std::nullopt;
    }
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Pads or cuts to three digits: "5" becomes 500 milliseconds, "123456" becomes 123 without
    // rounding.
    const int milliseconds =
        fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(),
                     milliseconds);
    // Refuses what fits the pattern but not the calendar or clock, such as month 13 or second 60.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    QDateTime result(date, time, QTimeZone::utc());
    if (match.captured(8) != QLatin1String("Z")) {
        const int hours = match.captured(10).toInt();
        const int minutes = match.captured(11).toInt();
        if (hours > 23 || minutes > 59) {
            return std::nullopt;
        }
        // A zone ahead of UTC has a positive offset that must come off: 08:30 at +02:00 gives 7200
        // seconds and 06:30 UTC.
        const int offset = (hours * 3600 + minutes * 60) * (match.captured(9) == QLatin1String("-") ? -1 : 1);
        result = result.addSecs(-offset);
    }
    // Tested after the shift, which can leave the range: 0001-01-01T00:00:00+01:00 falls before
    // year 1 and gives nothing.
    if (!isIso8601Representable(result)) {
        return std::nullopt;
    }
    return result;
}

namespace json {

QString requiredString(const QJsonObject& object, const char* key)
{
    return stringOf(requiredValue(object, key), key);
}

std::optional<QString> optionalString(const QJsonObject& object, const char* key)
{
    auto value = presentValue(object, key);
    if (!value) {
        return std::nullopt;
    }
    return stringOf(*value, key);
}

QUuid requiredUuid(const QJsonObject& object, const char* key)
{
    return uuidOf(requiredValue(object, key), key);
}

std::optional<QUuid> optionalUuid(const QJsonObject& object, const char* key)
{
    auto value = presentValue(object, key);
    if (!value) {
        return std::nullopt;
    }
    return uuidOf(*value, key);
}

bool requiredBool(const QJsonObject& object, const char* key)
{
    const QJsonValue value = requiredValue(object, key);
    // No conversion takes place: 1 or "true" throws.
    if (!value.isBool()) {
        throw wrongType(key);
    }
    return value.toBool();
}

double requiredDouble(const QJsonObject& object, const char* key)
{
    const QJsonValue value = requiredValue(object, key);
    // JSON has one number type, so a whole number such as 3 passes too.
    if (!value.isDouble()) {
        throw wrongType(key);
    }
    return value.toDouble();
}

std::optional<qint64> optionalInt64(const QJsonObject& object, const char* key)
{
    return optionalIntegral<qint64>(object, key);
}

std::optional<qint32> optionalInt32(const QJsonObject& object, const char* key)
{
    return optionalIntegral<qint32>(object, key);
}

QStringList requiredStringList(const QJsonObject& object, const char* key)
{
    const QJsonValue value = requiredValue(object, key);
    if (!value.isArray()) {
        throw wrongType(key);
    }
    QStringList result;
    const QJsonArray array = value.toArray();
    result.reserve(array.size());
    // One element that is no string, null included, fails the whole list, and the exception names
    // the list's key; an empty array gives an empty list.
    for (const QJsonValue& element : array) {
        result.append(stringOf(element, key));
    }
    return result;
}

QDateTime requiredDate(const QJsonObject& object, const char* key, FractionalSeconds fractions)
{
    return dateOf(requiredValue(object, key), key, fractions);
}

std::optional<QDateTime> optionalDate(const QJsonObject& object, const char* key, FractionalSeconds fractions)
{
    auto value = presentValue(object, key);
    if (!value) {
        return std::nullopt;
    }
    return dateOf(*value, key, fractions);
}

// An absent value leaves the object as it is, including what it already holds under the key; an
// empty but present text is written.
void insertOptional(QJsonObject& object, const char* key, const std::optional<QString>& value)
{
    if (value) {
        object.insert(QLatin1String(key), *value);
    }
}

void insertOptional(QJsonObject& object, const char* key, const std::optional<qint64>& value)
{
    if (value) {
        object.insert(QLatin1String(key), QJsonValue(*value));
    }
}

void insertOptional(QJsonObject& object, const char* key, const std::optional<qint32>& value)
{
    if (value) {
        object.insert(QLatin1String(key), *value);
    }
}

} // namespace json

} // namespace vellomark
