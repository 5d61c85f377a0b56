/*
 * Picks the backend's base URL and turns paths and identifiers into request URLs under it. Each
 * candidate text goes through configuredBaseURL(), which rejects or normalizes it; the first
 * usable one wins, and the development endpoint fills in when none is left. endpoint() encodes a
 * plain path and identifierURL() encodes identifiers one by one; both then meet in
 * endpointFromEncodedPath(), which must be given text that is already encoded.
 */
#include "Core/VellomarkAPIConfig.h"

#include "BundleInfo.h"
#include "Core/JsonCoding.h"
#include "Core/TextMetrics.h"

#include <QHostAddress>
#include <QStringList>

namespace vellomark::VellomarkAPIConfig {

namespace {

// Characters that stay as they are in a path: the unreserved ones (never encoded),
// the sub-delimiters, ":" and "@"; "/" is added where it separates segments.
const QByteArray kPathCharacters = QByteArrayLiteral("!$&'()*+,;=:@");

// Only the ends are trimmed: "//v1//tasks/" gives "v1//tasks", and a text of slashes alone gives
// an empty one.
QString trimmedSlashes(const QString& path)
{
    qsizetype start = 0;
    qsizetype end = path.size();
    while (start < end && path.at(start) == QLatin1Char('/')) {
        ++start;
    }
    while (end > start && path.at(end - 1) == QLatin1Char('/')) {
        --end;
    }
    return path.mid(start, end - start);
}

QUrl withoutQueryAndFragment(QUrl url)
{
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QUrl normalizedBaseURL(const QUrl& url)
{
    // The path is read and written back in encoded form, so a "%2F" in the base stays inside its
    // segment instead of turning into a separator.
    const QString path = trimmedSlashes(url.path(QUrl::FullyEncoded));
    QUrl normalized = withoutQueryAndFragment(url);
    normalized.setPath(path.isEmpty() ? QString() : QLatin1Char('/') + path, QUrl::StrictMode);
    return normalized.isValid() ? normalized : url;
}

// `encodedPath` is already percent-encoded: its slashes separate segments.
QUrl endpointFromEncodedPath(const QString& encodedPath, const QUrl& baseURL)
{
    const QUrl base = normalizedBaseURL(baseURL);
    QStringList parts;
    // Empty parts are left out so that join() adds no doubled slash: "/vellomark/api" and "/v1/x"
    // give "/vellomark/api/v1/x", while an empty base path gives "/v1/x".
    for (const QString& part : {trimmedSlashes(base.path(QUrl::FullyEncoded)), trimmedSlashes(encodedPath)}) {
        if (!part.isEmpty()) {
            parts << part;
        }
    }
    // normalizedBaseURL() can hand back its input untouched, so query and fragment are cleared
    // again here.
    QUrl url = withoutQueryAndFragment(base);
    url.setPath(QLatin1Char('/') + parts.join(QLatin1Char('/')), QUrl::StrictMode);
    return url.isValid() ? url : baseURL;
}

// One refused identifier gives up the whole URL, since leaving it out would address something
// else. `prefix` and `suffix` are inserted as they are and must already be encoded.
std::optional<QUrl> identifierURL(const QString& prefix, const QStringList& identifiers,
                                  const QString& suffix, const QUrl& baseURL)
{
    QString path = prefix;
    for (const QString& identifier : identifiers) {
        const auto segment = pathSegment(identifier);
        if (!segment) {
            return std::nullopt;
        }
        path += QLatin1Char('/') + *segment;
    }
    return endpointFromEncodedPath(path + suffix, baseURL);
}

} // namespace

QUrl developmentBaseURL()
{
    return QUrl(QStringLiteral("http://127.0.0.1:8001/vellomark/api"));
}

std::optional<QUrl> chosenBaseURL(const std::optional<QString>& environmentValue,
                                  const std::optional<QString>& bundleValue)
{
    if (auto url = configuredBaseURL(environmentValue)) {
        return url;
    }
    return configuredBaseURL(bundleValue);
}

std::optional<QUrl> chosenBaseURL(const ProcessEnvironment& environment)
{
    // The compiled-in text is passed on as set even when it is blank; configuredBaseURL() then
    // turns it down.
    return chosenBaseURL(environment.value(kBaseURLEnvironmentVariable),
                         QString::fromUtf8(bundle::kApiBaseURL));
}

QUrl baseURL(const std::optional<QString>& environmentValue, const std::optional<QString>& bundleValue)
{
    return chosenBaseURL(environmentValue, bundleValue).value_or(developmentBaseURL());
}

QUrl defaultBaseURL(const ProcessEnvironment& environment)
{
    return chosenBaseURL(environment).value_or(developmentBaseURL());
}

QUrl defaultBaseURL()
{
    return defaultBaseURL(ProcessEnvironment::system());
}

std::optional<QUrl> configuredBaseURL(const std::optional<QString>& value)
{
    if (!value) {
        return std::nullopt;
    }
    const QString text = trimmedText(*value);
    if (text.isEmpty() || text.startsWith(QLatin1String("$("))) {
        return std::nullopt;
    }
    // Strict parsing makes a text with, say, a space in its path invalid instead of quietly
    // encoding it.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The host needs its own test, because a text such as "http:api" parses as a valid URL that
    // has none.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        return std::nullopt;
    }
    return normalizedBaseURL(url);
}

QUrl endpoint(const QString& path, const QUrl& baseURL)
{
    // "%" is not among the kept characters, so `path` must be plain text: an already encoded "%20"
    // would become "%2520".
    return endpointFromEncodedPath(QString::fromLatin1(QUrl::toPercentEncoding(path, kPathCharacters + '/')),
                                   baseURL);
}

std::optional<QString> pathSegment(const QString& identifier)
{
    // Encoding cannot help with the dot segments: "." is unreserved and stays as it is, so ".."
    // would still mean the parent path.
    if (identifier.isEmpty() || identifier == QLatin1String(".") || identifier == QLatin1String("..")) {
        return std::nullopt;
    }
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier, kPathCharacters));
}

std::optional<QUrl> friendReminderRequestActionURL(const QString& requestID, const QString& action,
                                                   const QUrl& baseURL)
{
    // The action is a segment like the identifier: "r1" and "accept" give
    // "/v1/friend-reminders/requests/r1/accept" below the base path.
    return identifierURL(QStringLiteral("/v1/friend-reminders/requests"), {requestID, action}, {}, baseURL);
}

std::optional<QUrl> friendReminderContactPermissionsURL(const QString& connectionID, const QUrl& baseURL)
{
    return identifierURL(QStringLiteral("/v1/friend-reminders/contacts"), {connectionID},
                         QStringLiteral("/permissions"), baseURL);
}

std::optional<QUrl> friendReminderContactDeleteURL(const QString& connectionID, const QUrl& baseURL)
{
    return identifierURL(QStringLiteral("/v1/friend-reminders/contacts"), {connectionID},
                         QStringLiteral("/delete"), baseURL);
}

std::optional<QUrl> friendReminderCancelURL(const QString& reminderID, const QUrl& baseURL)
{
    return identifierURL(QStringLiteral("/v1/friend-reminders/reminders"), {reminderID},
                         QStringLiteral("/cancel"), baseURL);
}

std::optional<QUrl> friendReminderDeliveryActionURL(const QString& deliveryID, const QString& action,
                                                    const QUrl& baseURL)
{
    return identifierURL(QStringLiteral("/v1/friend-reminders/deliveries"), {deliveryID, action}, {},
                         baseURL);
}

bool mayCarryCredentials(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return !url.host().isEmpty();
    }
    if (scheme != QLatin1String("http")) {
        return false;
    }
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QString formatDate(const QDateTime& date)
{
    return iso8601TextWithMilliseconds(date);
}

std::optional<QDateTime> parseDate(const QString& text)
{
    return dateFromIso8601(text, FractionalSeconds::Accepted);
}

} // namespace vellomark::VellomarkAPIConfig
