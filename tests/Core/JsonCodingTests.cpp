/*
 * Pins down how dates, UUIDs and integers are written to and read from JSON text. Writing yields
 * one fixed form, while reading refuses whatever departs from the accepted forms. A refused date
 * or UUID comes back as an empty result, but a JSON number of the wrong kind or size throws
 * JsonDecodingError.
 */
#include "Core/JsonCoding.h"
#include "support/QtPrinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace vellomark;

TEST(JsonCodingTests, Iso8601TextIsUtcWithWholeSecondsOrMilliseconds)
{
    // The zone is 8 * 3600 seconds ahead of UTC, so 16:30:05 there must be written as 08:30:05Z.
    const QDateTime instant = QDateTime(QDate(2026, 3, 1), QTime(16, 30, 5, 250), QTimeZone(8 * 3600));
    EXPECT_EQ(iso8601Text(instant), QStringLiteral("2026-03-01T08:30:05Z"));
    EXPECT_EQ(iso8601TextWithMilliseconds(instant), QStringLiteral("2026-03-01T08:30:05.250Z"));
}

TEST(JsonCodingTests, Iso8601ReadingNeedsAFullDateTimeWithZone)
{
    const QDateTime utc(QDate(2026, 3, 1), QTime(8, 30, 5), Qt::UTC);
    // The offsets are worked into the instant: 10:30:05+02:00 and 03:00:05-05:30 are both 08:30:05
    // UTC. The year range holds after that conversion: 00:30 at +01:00 on the first day of year 1
    // falls in the year before, and 23:00 at -05:00 on the last day of 9999 falls in year 10000,
    // so both are refused. A fraction is read as a decimal, so ".1" means 100 ms.
    const struct {
        const char* text;
        FractionalSeconds fractions;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"2026-03-01T08:30:05Z", FractionalSeconds::Rejected, utc},
        {"2026-03-01T10:30:05+02:00", FractionalSeconds::Rejected, utc},
        {"2026-03-01T03:00:05-05:30", FractionalSeconds::Rejected, utc},
        {"2026-03-01T08:30:05.250Z", FractionalSeconds::Rejected, std::nullopt},
        {"2026-03-01T08:30:05.250Z", FractionalSeconds::Accepted, utc.addMSecs(250)},
        {"2026-03-01T08:30:05.1Z", FractionalSeconds::Accepted, utc.addMSecs(100)},
        {"2026-03-01", FractionalSeconds::Accepted, std::nullopt},
        {"2026-03-01T08:30:05", FractionalSeconds::Accepted, std::nullopt},
        {"2026-03-01T08:30Z", FractionalSeconds::Accepted, std::nullopt},
        {"2026-13-01T08:30:05Z", FractionalSeconds::Accepted, std::nullopt},
        {"2026-03-01T24:30:05Z", FractionalSeconds::Accepted, std::nullopt},
        {"2026-03-01T08:30:05+25:00", FractionalSeconds::Accepted, std::nullopt},
        {" 2026-03-01T08:30:05Z", FractionalSeconds::Accepted, std::nullopt},
        {"2026-03-01t08:30:05z", FractionalSeconds::Accepted, std::nullopt},
        {"", FractionalSeconds::Accepted, std::nullopt},
        {"0000-01-01T00:00:00Z", FractionalSeconds::Accepted, std::nullopt},
        {"0001-01-01T00:30:00+01:00", FractionalSeconds::Accepted, std::nullopt},
        {"9999-12-31T23:00:00-05:00", FractionalSeconds::Accepted, std::nullopt},
        {"9999-12-31T23:59:59Z", FractionalSeconds::Accepted,
         QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dateFromIso8601(QString::fromLatin1(c.text), c.fractions), c.expected) << c.text;
    }
}

TEST(JsonCodingTests, UuidTextIsUpperCaseAndReadingIsStrictAboutForm)
{
    const QUuid uuid("{6f9619ff-8b86-d011-b42d-00c04fc964ff}");
    EXPECT_EQ(uuidText(uuid), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_EQ(uuidFromText("6f9619ff-8b86-d011-b42d-00c04fc964ff"), uuid);
    // The all-zero text is well formed, so it gives a null QUuid as a value, which differs from
    // the empty result of a refused text.
    EXPECT_EQ(uuidFromText("00000000-0000-0000-0000-000000000000"), QUuid());
    // In turn: braces, no hyphens, one digit short, a letter that is not hexadecimal, and nothing
    // at all.
    for (const char* bad :
         {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", "6F9619FF8B86D011B42D00C04FC964FF",
          "6F9619FF-8B86-D011-B42D-00C04FC964F", "6F9619FF-8B86-D011-B42D-00C04FC964FG", ""}) {
        EXPECT_FALSE(uuidFromText(QString::fromLatin1(bad))) << bad;
    }
}

TEST(JsonCodingTests, IntegersMustBeWholeAndInRange)
{
    // 3.0e9 lies above the 32-bit maximum of 2,147,483,647 but fits 64 bits, while 1.0e19 is above
    // the 64-bit maximum of about 9.22e18.
    const QJsonObject object{{"whole", 25},  {"fraction", 2.5}, {"text", "25"},
                             {"big", 3.0e9}, {"huge", 1.0e19},  {"negative", -15}};
    EXPECT_EQ(json::optionalInt64(object, "whole"), 25);
    EXPECT_EQ(json::optionalInt64(object, "negative"), -15);
    EXPECT_EQ(json::optionalInt64(object, "big"), 3'000'000'000);
    // A missing key is no error; a key with an unusable value is, and the text "25" is not
    // converted.
    EXPECT_EQ(json::optionalInt64(object, "absent"), std::nullopt);
    EXPECT_THROW(json::optionalInt64(object, "fraction"), JsonDecodingError);
    EXPECT_THROW(json::optionalInt64(object, "text"), JsonDecodingError);
    EXPECT_THROW(json::optionalInt64(object, "huge"), JsonDecodingError);
    EXPECT_THROW(json::optionalInt32(object, "big"), JsonDecodingError);
}
