#pragma once

#include "Platform/ProcessEnvironment.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace vellomark {

// Where the backend is and how request URLs are built.
namespace VellomarkAPIConfig {

inline const QString kBaseURLEnvironmentVariable = QStringLiteral("VELLOMARK_API_BASE_URL");

// The built-in development endpoint: plain http to the loopback host, port 8001, base
// path "/vellomark/api".
QUrl developmentBaseURL();

// The base URL, worked out anew at each call: the environment variable
// VELLOMARK_API_BASE_URL, then the address compiled into the build, then the
// development endpoint. An unusable value is skipped.
QUrl defaultBaseURL();
QUrl defaultBaseURL(const ProcessEnvironment& environment);
// The same choice from given values (nothing: not set).
QUrl baseURL(const std::optional<QString>& environmentValue, const std::optional<QString>& bundleValue);
// The address someone chose: the environment variable, then the address compiled into the
// build; nothing when neither names a usable one (the development endpoint is then only a
// fallback that no user runs).
std::optional<QUrl> chosenBaseURL(const ProcessEnvironment& environment);
std::optional<QUrl> chosenBaseURL(const std::optional<QString>& environmentValue,
                                  const std::optional<QString>& bundleValue);

// A usable base URL from an outside text, or nothing: the text is trimmed; blank, an
// unexpanded "$(" placeholder, a text that is not a URL, a URL without host and a scheme
// other than http and https (in any letter case) give nothing. The result has no query,
// no fragment and no slash at the end of its path.
std::optional<QUrl> configuredBaseURL(const std::optional<QString>& value);

// The request URL of `path` on `baseURL`: the base path and `path`, each without slashes
// at either end, joined with "/" behind one leading "/" ("/" when both are empty).
// Characters not allowed in a path are percent-encoded; slashes inside `path` stay
// separators. Scheme, user, host and port of the base are kept; query and fragment go.
QUrl endpoint(const QString& path, const QUrl& baseURL);

// An identifier from a backend answer as exactly one path segment, percent-encoded
// ("/" becomes "%2F"), or nothing for an identifier that cannot be a segment: empty, "."
// or "..".
std::optional<QString> pathSegment(const QString& identifier);

// The friend-reminder URLs that carry an identifier, on `baseURL`. Nothing when an
// identifier or action is refused by pathSegment().
std::optional<QUrl> friendReminderRequestActionURL(const QString& requestID, const QString& action,
                                                   const QUrl& baseURL = defaultBaseURL());
std::optional<QUrl> friendReminderContactPermissionsURL(const QString& connectionID,
                                                        const QUrl& baseURL = defaultBaseURL());
std::optional<QUrl> friendReminderContactDeleteURL(const QString& connectionID,
                                                   const QUrl& baseURL = defaultBaseURL());
std::optional<QUrl> friendReminderCancelURL(const QString& reminderID,
                                            const QUrl& baseURL = defaultBaseURL());
std::optional<QUrl> friendReminderDeliveryActionURL(const QString& deliveryID, const QString& action,
                                                    const QUrl& baseURL = defaultBaseURL());

// Whether a request to `url` may carry the Authorization header or the device
// identifier: https, or plain http to a loopback host (the development endpoint).
bool mayCarryCredentials(const QUrl& url);

// Backend dates: ISO 8601 internet date-time, written in UTC with milliseconds
// ("2026-03-01T08:30:00.250Z") and read with or without a fraction of a second. A text
// without a zone, or a bare date, gives nothing.
QString formatDate(const QDateTime& date);
std::optional<QDateTime> parseDate(const QString& text);

} // namespace VellomarkAPIConfig

} // namespace vellomark
