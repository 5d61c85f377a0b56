#include "BundleInfo.h"
#include "Core/VellomarkAPIConfig.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace vellomark;
namespace Config = vellomark::VellomarkAPIConfig;

namespace {

QString encoded(const std::optional<QUrl>& url)
{
    return url ? url->toString(QUrl::FullyEncoded) : QStringLiteral("(none)");
}

TEST(VellomarkAPIConfigTest, OutsideBaseURLsAreCleanedOrRefused)
{
    const std::pair<QString, const char*> cases[] = {
        {QStringLiteral("  https://api.example.com/api/ \n"), "https://api.example.com/api"},
        {QStringLiteral("http://example.com:9000///base//?token=1#part"), "http://example.com:9000/base"},
        {QStringLiteral("HTTPS://Example.com"), "https://example.com"},
        {QStringLiteral("https://example.com/"), "https://example.com"},
        {QStringLiteral("$(VELLOMARK_API_BASE_URL)"), "(none)"},
        {QString(), "(none)"},
        {QStringLiteral(" \t\n"), "(none)"},
        {QStringLiteral("ftp://example.com"), "(none)"},
        {QStringLiteral("example.com/api"), "(none)"},
        {QStringLiteral("http://"), "(none)"},
        {QStringLiteral("http://exa mple.com"), "(none)"},
        {QStringLiteral("https://[::1"), "(none)"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(encoded(Config::configuredBaseURL(value)), QLatin1String(expected)) << value.toStdString();
    }
    EXPECT_EQ(Config::configuredBaseURL(std::nullopt), std::nullopt);
}

TEST(VellomarkAPIConfigTest, TheEnvironmentComesFirstThenTheBuildThenTheDevelopmentEndpoint)
{
    const QUrl development(QStringLiteral("http://127.0.0.1:8001/vellomark/api"));
    EXPECT_EQ(Config::developmentBaseURL(), development);
    EXPECT_EQ(Config::baseURL(QStringLiteral("https://env.example.com"),
                              QStringLiteral("https://built.example.com")),
              QUrl(QStringLiteral("https://env.example.com")));
    EXPECT_EQ(Config::baseURL(QStringLiteral("$(UNSET)"), QStringLiteral("https://built.example.com/")),
              QUrl(QStringLiteral("https://built.example.com")));
    EXPECT_EQ(Config::baseURL(std::nullopt, QString()), development);
    EXPECT_EQ(Config::baseURL(QStringLiteral(" "), QStringLiteral("not a url")), development);

    test::ScopedEnvironment environment;
    environment.set("VELLOMARK_API_BASE_URL", QStringLiteral(" https://from.environment.example/api/ "));
    EXPECT_EQ(Config::defaultBaseURL(), QUrl(QStringLiteral("https://from.environment.example/api")));
    environment.unset("VELLOMARK_API_BASE_URL");
    EXPECT_EQ(Config::defaultBaseURL(),
              Config::baseURL(std::nullopt, QString::fromUtf8(bundle::kApiBaseURL)));
}

TEST(VellomarkAPIConfigTest, EndpointsJoinTheBasePathAndThePath)
{
    struct Case {
        const char* base;
        QString path;
        const char* expected;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8001/vellomark/api", QStringLiteral("/v1/ai/extract-tasks"),
         "http://127.0.0.1:8001/vellomark/api/v1/ai/extract-tasks"},
        {"https://h.example/vellomark/api/", QStringLiteral("v1/ai/extract-tasks/"),
         "https://h.example/vellomark/api/v1/ai/extract-tasks"},
        {"https://h.example", QStringLiteral("/v1/friend-reminders/profile"),
         "https://h.example/v1/friend-reminders/profile"},
        {"https://user@h.example:444/base?q=1#f", QStringLiteral("x"), "https://user@h.example:444/base/x"},
        {"https://h.example", QStringLiteral("///"), "https://h.example/"},
        {"https://h.example/api", QString(), "https://h.example/api"},
        {"https://h.example", QStringLiteral("/a b/c?d#e%f/ü"),
         "https://h.example/a%20b/c%3Fd%23e%25f/%C3%BC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Config::endpoint(c.path, QUrl(QString::fromLatin1(c.base))).toString(QUrl::FullyEncoded),
                  QLatin1String(c.expected))
            << c.base << " + " << c.path.toStdString();
    }
}

TEST(VellomarkAPIConfigTest, IdentifiersBecomeExactlyOnePathSegmentOrAreRefused)
{
    const QUrl base = Config::developmentBaseURL();
    EXPECT_EQ(encoded(Config::friendReminderCancelURL(QStringLiteral("r1"), base)),
              QStringLiteral("http://127.0.0.1:8001/vellomark/api/v1/friend-reminders/reminders/r1/cancel"));
    EXPECT_EQ(encoded(Config::friendReminderRequestActionURL(QStringLiteral("../../ai"),
                                                             QStringLiteral("accept"), base)),
              QStringLiteral(
                  "http://127.0.0.1:8001/vellomark/api/v1/friend-reminders/requests/..%2F..%2Fai/accept"));
    EXPECT_EQ(
        encoded(Config::friendReminderContactPermissionsURL(QStringLiteral("c 1?x#y%"), base)),
        QStringLiteral(
            "http://127.0.0.1:8001/vellomark/api/v1/friend-reminders/contacts/c%201%3Fx%23y%25/permissions"));
    EXPECT_EQ(encoded(Config::friendReminderContactDeleteURL(QStringLiteral("c-1"), base)),
              QStringLiteral("http://127.0.0.1:8001/vellomark/api/v1/friend-reminders/contacts/c-1/delete"));
    EXPECT_EQ(
        encoded(
            Config::friendReminderDeliveryActionURL(QStringLiteral("d.1"), QStringLiteral("snooze"), base)),
        QStringLiteral("http://127.0.0.1:8001/vellomark/api/v1/friend-reminders/deliveries/d.1/snooze"));

    for (const QString& refused : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        EXPECT_EQ(Config::pathSegment(refused), std::nullopt);
        EXPECT_EQ(Config::friendReminderCancelURL(refused, base), std::nullopt);
        EXPECT_EQ(Config::friendReminderRequestActionURL(QStringLiteral("r1"), refused, base), std::nullopt);
        EXPECT_EQ(Config::friendReminderDeliveryActionURL(refused, QStringLiteral("ack"), base),
                  std::nullopt);
        EXPECT_EQ(Config::friendReminderContactPermissionsURL(refused, base), std::nullopt);
        EXPECT_EQ(Config::friendReminderContactDeleteURL(refused, base), std::nullopt);
    }
    EXPECT_EQ(Config::pathSegment(QStringLiteral("...")), QStringLiteral("..."));
}

TEST(VellomarkAPIConfigTest, CredentialsTravelOnlyEncryptedOrToThisMachine)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://api.example.com/x", true},
        {"HTTPS://api.example.com", true},
        {"http://127.0.0.1:8001/vellomark/api", true},
        {"http://127.9.8.7", true},
        {"http://localhost:8001", true},
        {"http://LOCALHOST", true},
        {"http://[::1]:8001/", true},
        {"http://api.example.com", false},
        {"http://localhost.example.com", false},
        {"http://10.0.0.1", false},
        {"ftp://127.0.0.1", false},
        {"https://", false},
    };
    for (const auto& [url, allowed] : cases) {
        EXPECT_EQ(Config::mayCarryCredentials(QUrl(QString::fromLatin1(url))), allowed) << url;
    }
}

TEST(VellomarkAPIConfigTest, BackendDatesAreReadWithOrWithoutFractionsButNeverWithoutAZone)
{
    const QDateTime expected(QDate(2026, 3, 1), QTime(8, 30, 0, 250), QTimeZone::utc());
    EXPECT_EQ(Config::formatDate(expected), QStringLiteral("2026-03-01T08:30:00.250Z"));
    EXPECT_EQ(Config::parseDate(QStringLiteral("2026-03-01T08:30:00.250Z")), expected);
    EXPECT_EQ(Config::parseDate(QStringLiteral("2026-03-01T16:30:00.25+08:00")), expected);
    EXPECT_EQ(Config::parseDate(QStringLiteral("2026-03-01T08:30:00Z")), expected.addMSecs(-250));
    for (const char* bad : {"2026-03-01T08:30:00", "2026-03-01", "2026-03-01 08:30:00Z", "1772353800",
                            "tomorrow", "2026-13-01T08:30:00Z"}) {
        EXPECT_EQ(Config::parseDate(QString::fromLatin1(bad)), std::nullopt) << bad;
    }
}

} // namespace
