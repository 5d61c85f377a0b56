/*
 * Pins down which byte messages AgentBridgeEnvelopeValidator::decode accepts, what envelope it
 * makes of them and which error it throws for the others. Envelope messages start from
 * validEnvelopeObject() and are altered by one of two routes: editing the JSON object, or splicing
 * in literal JSON text for forms a QJsonObject cannot hold, such as a key written twice.
 * decodeError turns the exception into an optional value, so a table row states acceptance and
 * rejection the same way. Separate tests cover the decoded fields, unusable start times, date
 * conversion, the order in which rules are reported, and isSHA256.
 */
#include "AgentMonitoring/Core/AgentBridgeEnvelopeValidator.h"

#include "AgentBridgeTestClient.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using vellomark::AgentBridgeEnvelopeValidator;
using vellomark::AgentBridgeValidationError;
using vellomark::AgentBridgeValidationException;
using vellomark::AgentHookEnvelopeV1;
using vellomark::AgentHookEvent;
using vellomark::AgentProvider;
using namespace vellomark::test;

namespace {

using Error = AgentBridgeValidationError;

// The error decode() throws for `bytes`, or nothing when it accepts them.
std::optional<Error> decodeError(const QByteArray& bytes)
{
    // Only the validator's own exception type is caught. Any other exception leaves this function
    // and fails the test instead of passing for a rejection.
    try {
        AgentBridgeEnvelopeValidator::decode(bytes);
        return std::nullopt;
    } catch (const AgentBridgeValidationException& rejection) {
        return rejection.error();
    }
}

QString repeated(const QString& unit, int count)
{
    // The count is in units, not in UTC-16 code units: forty flags of four code units each make
    // 160 code units but forty characters.
    return unit.repeated(count);
}

// The valid envelope with one key set (or removed, for an undefined value).
QByteArray withKey(const char* key, const QJsonValue& value)
{
    QJsonObject object = validEnvelopeObject();
    // Undefined takes the key out, while QJsonValue::Null is inserted as a JSON null. The table
    // needs both, since a key that is absent and a key that is null are separate inputs to the
    // decoder.
    if (value.isUndefined()) {
        object.remove(QLatin1String(key));
    } else {
        object.insert(QLatin1String(key), value);
    }
    return envelopeMessage(object);
}

// The valid envelope's JSON text with `member` (raw JSON, e.g. "\"k\":1") added first.
QByteArray withRawMember(const QByteArray& member)
{
    // mid(1) drops the envelope's opening brace, so the member "k":1 and the envelope {"a":2} give
    // {"k":1,"a":2}. Nothing is replaced: a key the envelope already carries then stands in the
    // text twice, which the duplicate key rows depend on. The member must not be empty, or the
    // text would begin with a stray comma.
    return "{" + member + "," + compactJson(validEnvelopeObject()).mid(1);
}

// A message of exactly `size` bytes: the valid envelope padded with an unknown key,
// followed by a line feed.
QByteArray messageOfSize(qsizetype size)
{
    // Measures everything except the padding itself: the envelope, the key, its quotes and the
    // comma.
    const QByteArray empty = withRawMember(R"("padding":"")");
    // The 1 taken off pays for the line feed. If the unpadded text were 300 bytes, a size of 16384
    // would need 16083 fillers, and 300 + 16083 + 1 is 16384 again. The size must be larger than
    // the unpadded length, as there is no way to shorten the envelope. Since the filler sits in an
    // unknown key, which is accepted, the length is the only thing that differs between the 16384
    // and 16385 byte rows.
    return withRawMember("\"padding\":\"" + QByteArray(size - empty.size() - 1, 'x') + "\"") + '\n';
}

} // namespace

TEST(AgentBridgeEnvelopeValidatorTest, DecodesTheHelpersFormIntoTheEnvelope)
{
    QJsonObject object = validEnvelopeObject();
    object.insert(QStringLiteral("event"), QStringLiteral("failed"));
    object.insert(QStringLiteral("turnHash"), testHash(2));
    object.insert(QStringLiteral("title"), QStringLiteral("Fix the login bug"));
    object.insert(QStringLiteral("workspaceName"), QStringLiteral("vellomark"));
    object.insert(QStringLiteral("errorKind"), QStringLiteral("providerFailure"));
    object.insert(QStringLiteral("originBundleID"), QStringLiteral("com.apple.Terminal"));
    object.insert(QStringLiteral("originProcessID"), 4242);
    object.insert(QStringLiteral("originProcessStartTime"), 987654);
    // CODEX and failed replace the base envelope's Claude Code and started, so a decoder that
    // returned fixed values for these two fields would be noticed.
    object.insert(QStringLiteral("provider"), QStringLiteral("CODEX"));

    AgentHookEnvelopeV1 expected;
    expected.schemaVersion = 1;
    expected.provider = AgentProvider::Codex;
    expected.event = AgentHookEvent::Failed;
    // Neither sessionHash nor occurredAt is set on the object above. The expected values therefore
    // also state what the base envelope carries: testHash(1) and 09:00 UTC on 5 January 2026.
    expected.sessionHash = testHash(1);
    expected.turnHash = testHash(2);
    expected.title = QStringLiteral("Fix the login bug");
    expected.workspaceName = QStringLiteral("vellomark");
    expected.occurredAt = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    expected.originBundleID = QStringLiteral("com.apple.Terminal");
    expected.originProcessID = 4242;
    expected.originProcessStartTime = 987654;
    expected.errorKind = QStringLiteral("providerFailure");
    // Compares the whole envelope at once, so a field that decode() fills wrongly shows up even
    // though no line here names it.
    EXPECT_EQ(AgentBridgeEnvelopeValidator::decode(envelopeMessage(object)), expected);

    // The smallest envelope: absent optionals stay absent; white space around is fine.
    const AgentHookEnvelopeV1 minimal =
        AgentBridgeEnvelopeValidator::decode(" \r\n\t" + compactJson(validEnvelopeObject()) + "\n\n");
    EXPECT_EQ(minimal.provider, AgentProvider::ClaudeCode);
    EXPECT_EQ(minimal.event, AgentHookEvent::Started);
    // Joins the seven optional fields in one expression, so a failure says that one of them was
    // filled but not which.
    EXPECT_FALSE(minimal.turnHash || minimal.title || minimal.workspaceName || minimal.originBundleID ||
                 minimal.originProcessID || minimal.originProcessStartTime || minimal.errorKind);
}

TEST(AgentBridgeEnvelopeValidatorTest, ReadsEveryProviderAndEvent)
{
    // The raw texts are spelled out by hand, so a change to the spelling the decoder expects makes
    // this test fail.
    const std::pair<const char*, AgentProvider> providers[] = {{"CLAUDE_CODE", AgentProvider::ClaudeCode},
                                                               {"CODEX", AgentProvider::Codex},
                                                               {"CURSOR", AgentProvider::Cursor}};
    for (const auto& [raw, provider] : providers) {
        EXPECT_EQ(
            AgentBridgeEnvelopeValidator::decode(withKey("provider", QString::fromLatin1(raw))).provider,
            provider)
            << raw;
    }
    // Each event is written with toRaw() and read back, which shows that the two directions agree
    // but does not fix the spelling. A literal event text, "failed", is used in the test of the
    // full envelope.
    for (const AgentHookEvent event : vellomark::kAllAgentHookEvents) {
        EXPECT_EQ(AgentBridgeEnvelopeValidator::decode(withKey("event", toRaw(event))).event, event)
            << toRaw(event).toStdString();
    }
}

// Every acceptance rule with its boundary: the message and what decode() makes of it.
TEST(AgentBridgeEnvelopeValidatorTest, AppliesEachRuleAtItsBoundary)
{
    const QString hash = testHash(7);
    // Two regional indicator code points, each a surrogate pair, so four UTF-16 code units for one
    // visible flag. Forty flags and forty accented letters come to 160 + 80 = 240 code units and
    // are still accepted as a title of 80, which shows that the limit counts characters as a
    // reader sees them.
    const QString flag = QStringLiteral("\U0001F1E8\U0001F1F3"); // one character
    // A letter followed by a combining accent, two code units. A hundred of them fill a workspace
    // name exactly, at 200 code units.
    const QString accented = QStringLiteral("e\u0301");          // one character
    struct Case {
        const char* name;
        QByteArray message;
        // No value means the message is accepted. The row then says nothing about the decoded
        // fields; other tests compare those.
        std::optional<Error> expected;
    };
    // For a field with an error of its own, a value of the wrong JSON type or number form is
    // Malformed, while a readable value that breaks the rule gets the field's error. Process ids
    // show the line: 2147483647 passes, 0 and -5 are read and give InvalidOrigin, and 2147483648
    // no longer fits 32 bits and is Malformed. Provider, event and date have no such error, so a
    // bad value there is Malformed too. Null counts as absent for an optional key but is Malformed
    // for a required one. The year 1 row fails because its +01:00 offset moves midnight into the
    // day before.
    const Case cases[] = {
        // schemaVersion: a JSON integer equal to 1.
        {"version 2", withKey("schemaVersion", 2), Error::UnsupportedVersion},
        {"version 0", withKey("schemaVersion", 0), Error::UnsupportedVersion},
        {"version missing", withKey("schemaVersion", QJsonValue::Undefined), Error::Malformed},
        {"version null", withKey("schemaVersion", QJsonValue::Null), Error::Malformed},
        {"version as text", withKey("schemaVersion", QStringLiteral("1")), Error::Malformed},
        {"version as fraction", withRawMember(R"("schemaVersion":1.0)"), Error::Malformed},
        {"version with exponent", withRawMember(R"("schemaVersion":1e0)"), Error::Malformed},
        {"version beyond 64 bits", withRawMember(R"("schemaVersion":18446744073709551615)"),
         Error::Malformed},
        // provider and event: exact raw values.
        {"provider in lower case", withKey("provider", QStringLiteral("claude_code")), Error::Malformed},
        {"provider with a space", withKey("provider", QStringLiteral("CODEX ")), Error::Malformed},
        {"provider missing", withKey("provider", QJsonValue::Undefined), Error::Malformed},
        {"unknown event", withKey("event", QStringLiteral("Started")), Error::Malformed},
        {"event missing", withKey("event", QJsonValue::Undefined), Error::Malformed},
        // sessionHash and turnHash: 64 lower-case hexadecimal digits.
        {"session hash upper case", withKey("sessionHash", hash.toUpper()), Error::InvalidIdentity},
        {"session hash of 63", withKey("sessionHash", hash.left(63)), Error::InvalidIdentity},
        {"session hash of 65", withKey("sessionHash", hash + QLatin1Char('a')), Error::InvalidIdentity},
        {"session hash not hex", withKey("sessionHash", hash.left(63) + QLatin1Char('g')),
         Error::InvalidIdentity},
        {"session hash null", withKey("sessionHash", QJsonValue::Null), Error::Malformed},
        {"session hash missing", withKey("sessionHash", QJsonValue::Undefined), Error::Malformed},
        {"turn hash valid", withKey("turnHash", hash), std::nullopt},
        {"turn hash null", withKey("turnHash", QJsonValue::Null), std::nullopt},
        {"turn hash upper case", withKey("turnHash", hash.toUpper()), Error::InvalidIdentity},
        {"turn hash as number", withKey("turnHash", 5), Error::Malformed},
        // title: 1 to 80 characters, no control character or line break.
        {"title of 80", withKey("title", repeated(QStringLiteral("a"), 80)), std::nullopt},
        {"title of 81", withKey("title", repeated(QStringLiteral("a"), 81)), Error::InvalidTitle},
        {"title of 80 clusters", withKey("title", repeated(flag, 40) + repeated(accented, 40)), std::nullopt},
        {"title of 81 clusters", withKey("title", repeated(flag, 81)), Error::InvalidTitle},
        {"title empty", withKey("title", QString()), Error::InvalidTitle},
        {"title null", withKey("title", QJsonValue::Null), std::nullopt},
        {"title with tab", withKey("title", QStringLiteral("a\tb")), Error::InvalidTitle},
        {"title with line feed", withKey("title", QStringLiteral("a\nb")), Error::InvalidTitle},
        {"title with line separator", withKey("title", QStringLiteral("a\u2028b")), Error::InvalidTitle},
        {"title with next line", withKey("title", QStringLiteral("a\u0085b")), Error::InvalidTitle},
        {"title with format character", withKey("title", QStringLiteral("a\u202Eb")), Error::InvalidTitle},
        // A zero-width joiner is a format character, so joined emoji are refused too.
        {"title with joined emoji", withKey("title", QStringLiteral("\U0001F468\u200D\U0001F469")),
         Error::InvalidTitle},
        {"title with NUL", withRawMember(R"("title":"a\u0000b")"), Error::InvalidTitle},
        {"title with spaces", withKey("title", QStringLiteral("  two words\u00A0here ")), std::nullopt},
        // workspaceName: 1 to 100 characters, one path component.
        {"workspace of 100", withKey("workspaceName", repeated(QStringLiteral("w"), 100)), std::nullopt},
        {"workspace of 101", withKey("workspaceName", repeated(QStringLiteral("w"), 101)),
         Error::InvalidWorkspace},
        {"workspace of 100 clusters", withKey("workspaceName", repeated(accented, 100)), std::nullopt},
        {"workspace with slash", withKey("workspaceName", QStringLiteral("src/app")),
         Error::InvalidWorkspace},
        {"workspace of a slash", withKey("workspaceName", QStringLiteral("/")), Error::InvalidWorkspace},
        {"workspace empty", withKey("workspaceName", QString()), Error::InvalidWorkspace},
        {"workspace with NUL", withRawMember(R"("workspaceName":"a\u0000b")"), Error::InvalidWorkspace},
        {"workspace with spaces", withKey("workspaceName", QStringLiteral("My Project")), std::nullopt},
        // originBundleID: 1 to 160 characters, no control character, white space or line break.
        {"bundle of 160", withKey("originBundleID", repeated(QStringLiteral("b"), 160)), std::nullopt},
        {"bundle of 161", withKey("originBundleID", repeated(QStringLiteral("b"), 161)),
         Error::InvalidOrigin},
        {"bundle with space", withKey("originBundleID", QStringLiteral("com.apple Terminal")),
         Error::InvalidOrigin},
        {"bundle with no-break space", withKey("originBundleID", QStringLiteral("a\u00A0b")),
         Error::InvalidOrigin},
        {"bundle with control", withKey("originBundleID", QStringLiteral("a\u0007b")), Error::InvalidOrigin},
        {"bundle empty", withKey("originBundleID", QString()), Error::InvalidOrigin},
        // originProcessID: a 32-bit integer greater than 0.
        {"process 1", withKey("originProcessID", 1), std::nullopt},
        {"process of 32 bits", withKey("originProcessID", 2147483647), std::nullopt},
        {"process 0", withKey("originProcessID", 0), Error::InvalidOrigin},
        {"process negative", withKey("originProcessID", -5), Error::InvalidOrigin},
        {"process beyond 32 bits", withRawMember(R"("originProcessID":2147483648)"), Error::Malformed},
        {"process as fraction", withRawMember(R"("originProcessID":1.5)"), Error::Malformed},
        {"process null", withKey("originProcessID", QJsonValue::Null), std::nullopt},
        // originProcessStartTime: clock ticks beside a process id; other forms are ignored
        // (see below), but the key is still read only once.
        {"process with start time", withRawMember(R"("originProcessID":7,"originProcessStartTime":0)"),
         std::nullopt},
        {"start time of 63 bits",
         withRawMember(R"("originProcessID":7,"originProcessStartTime":9223372036854775807)"), std::nullopt},
        {"start time null", withRawMember(R"("originProcessStartTime":null)"), std::nullopt},
        {"start time twice",
         withRawMember(R"("originProcessID":7,"originProcessStartTime":1,"originProcessStartTime":1)"),
         Error::Malformed},
        {"start time beside a bad process",
         withRawMember(R"("originProcessID":0,"originProcessStartTime":"x")"), Error::InvalidOrigin},
        // errorKind: one of three texts.
        {"error kind aborted", withKey("errorKind", QStringLiteral("aborted")), std::nullopt},
        {"error kind unknown", withKey("errorKind", QStringLiteral("unknown")), std::nullopt},
        {"error kind other", withKey("errorKind", QStringLiteral("timeout")), Error::InvalidErrorKind},
        {"error kind case", withKey("errorKind", QStringLiteral("Aborted")), Error::InvalidErrorKind},
        // occurredAt: an internet date-time text.
        {"date as seconds", withKey("occurredAt", 1767603600), Error::Malformed},
        {"date with fraction", withKey("occurredAt", QStringLiteral("2026-01-05T09:00:00.25Z")),
         std::nullopt},
        {"date with offset", withKey("occurredAt", QStringLiteral("2026-01-05T17:00:00+08:00")),
         std::nullopt},
        {"bare date", withKey("occurredAt", QStringLiteral("2026-01-05")), Error::Malformed},
        {"date without zone", withKey("occurredAt", QStringLiteral("2026-01-05T09:00:00")), Error::Malformed},
        {"date in lower case", withKey("occurredAt", QStringLiteral("2026-01-05t09:00:00z")),
         Error::Malformed},
        {"date without seconds", withKey("occurredAt", QStringLiteral("2026-01-05T09:00Z")),
         Error::Malformed},
        {"impossible day", withKey("occurredAt", QStringLiteral("2026-02-30T09:00:00Z")), Error::Malformed},
        {"leap second", withKey("occurredAt", QStringLiteral("2026-12-31T23:59:60Z")), Error::Malformed},
        {"offset out of range", withKey("occurredAt", QStringLiteral("2026-01-05T09:00:00+24:00")),
         Error::Malformed},
        {"non-ASCII digit", withKey("occurredAt", QStringLiteral("2026-01-05T09:00:00.\u0665Z")),
         Error::Malformed},
        {"date before year 1", withKey("occurredAt", QStringLiteral("0001-01-01T00:00:00+01:00")),
         Error::Malformed},
        {"date missing", withKey("occurredAt", QJsonValue::Undefined), Error::Malformed},
        // Keys the application does not know, and keys written twice.
        {"unknown keys", withRawMember(R"("x":{"y":[1,2.5,null,true,{"z":"w"}]},"n":null)"), std::nullopt},
        {"duplicate key", withRawMember(R"("provider":"CODEX")"), Error::Malformed},
        {"duplicate escaped key", withRawMember(R"("provid\u0065r":"CLAUDE_CODE")"), Error::Malformed},
        {"duplicate unknown key", withRawMember(R"("x":1,"x":2)"), Error::Malformed},
        {"duplicate nested key", withRawMember(R"("x":{"a":1,"a":1})"), Error::Malformed},
        {"same key in two objects", withRawMember(R"("x":{"a":1},"y":{"a":1})"), std::nullopt},
        // Messages that are no single JSON object.
        {"not JSON", QByteArray("hello\n"), Error::Malformed},
        {"array", QByteArray("[" + compactJson(validEnvelopeObject()) + "]"), Error::Malformed},
        {"two objects", compactJson(validEnvelopeObject()) + compactJson(validEnvelopeObject()),
         Error::Malformed},
        {"trailing text", compactJson(validEnvelopeObject()) + "x", Error::Malformed},
        {"truncated", compactJson(validEnvelopeObject()).chopped(1), Error::Malformed},
        {"comment", "/**/" + compactJson(validEnvelopeObject()), Error::Malformed},
        {"object value for known key", withRawMember(R"("title":{"text":"a"})"), Error::Malformed},
        {"array value for known key", withRawMember(R"("workspaceName":["a"])"), Error::Malformed},
        {"boolean value for known key", withRawMember(R"("originProcessID":true)"), Error::Malformed},
        {"invalid UTF-8", withRawMember("\"title\":\"a\xff\""), Error::Malformed},
        {"lone surrogate escape", withRawMember(R"("title":"\ud800")"), Error::Malformed},
        // Size: at most 16384 bytes, the line feed included.
        {"16384 bytes", messageOfSize(16384), std::nullopt},
        {"16385 bytes", messageOfSize(16385), Error::Oversized},
    };
    for (const Case& test : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing row,
        // and the name tells them apart.
        EXPECT_EQ(decodeError(test.message), test.expected) << test.name;
    }
}

// The agent process's start time only adds a liveness check to the run: in a form the
// application cannot use it is left out, and the envelope keeps everything else.
TEST(AgentBridgeEnvelopeValidatorTest, AStartTimeItCannotUseIsLeftOut)
{
    // Each entry is valid JSON by itself, so the message still parses and only the use of the
    // value is in question. 18446744073709551616 is 2 to the power of 64, too large for any 64-bit
    // integer, while the table above accepts 9223372036854775807, the largest signed one. 1e3 is a
    // whole number by value but is left out because of its exponent.
    const QByteArray badForms[] = {
        "-1",   "12.5",  "1e3", "18446744073709551616", "\"12\"", "\"\"",
        "true", "false", "[1]", "{\"ticks\":1}",
    };
    for (const QByteArray& form : badForms) {
        SCOPED_TRACE(form.toStdString());
        // A process id is given each time, so a missing start time can only come from its form.
        // The text is appended without quotes, which is why the entries meant as strings bring
        // their own.
        const AgentHookEnvelopeV1 envelope = AgentBridgeEnvelopeValidator::decode(
            withRawMember(R"("originProcessID":7,"originProcessStartTime":)" + form));
        // Together with the session hash this shows that the rest of the envelope survives and
        // that the bad value raises no error.
        EXPECT_EQ(envelope.originProcessID, 7);
        EXPECT_EQ(envelope.originProcessStartTime, std::nullopt);
        EXPECT_EQ(envelope.sessionHash, testHash(1));
    }
    // A good start time without the process it belongs to says nothing, in either key order.
    for (const QByteArray& member :
         {QByteArray(R"("originProcessStartTime":12345)"),
          QByteArray(R"("originProcessStartTime":12345,"originProcessID":null)"),
          QByteArray(R"("originProcessID":null,"originProcessStartTime":12345)")}) {
        // 12345 is a form that would be used beside a process id, so here it is the missing id
        // that drops it. An explicit null id has the same effect as no id. The two orders matter
        // because a decoder that judged the start time while reading it could not yet know of an
        // id that follows.
        const AgentHookEnvelopeV1 envelope = AgentBridgeEnvelopeValidator::decode(withRawMember(member));
        EXPECT_EQ(envelope.originProcessID, std::nullopt) << member.toStdString();
        EXPECT_EQ(envelope.originProcessStartTime, std::nullopt) << member.toStdString();
    }
}

TEST(AgentBridgeEnvelopeValidatorTest, ReadsDateVariantsAsUtc)
{
    // Runs a whole envelope through decode() for each text, so what is compared is the field
    // callers receive.
    const auto occurredAt = [](const char* text) {
        return AgentBridgeEnvelopeValidator::decode(withKey("occurredAt", QString::fromLatin1(text)))
            .occurredAt;
    };
    const QDateTime nine(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    EXPECT_EQ(occurredAt("2026-01-05T09:00:00Z"), nine);
    // 17:30 less the offset of 8:30 is 09:00, so the minutes of an offset have to count as well as
    // its hours.
    EXPECT_EQ(occurredAt("2026-01-05T17:30:00+08:30"), nine);
    // A negative offset is added: 23:00 plus ten hours is 09:00 on the next day, so the date has
    // to move along with the time.
    EXPECT_EQ(occurredAt("2026-01-04T23:00:00-10:00"), nine);
    EXPECT_EQ(occurredAt("2026-01-05T09:00:00.250Z"), nine.addMSecs(250));
    // Digits beyond milliseconds are cut off, not rounded: .1239 gives 123 ms where rounding would
    // give 124.
    EXPECT_EQ(occurredAt("2026-01-05T09:00:00.1239Z"), nine.addMSecs(123));
    // QDateTime compares moments in time, so the checks above would also pass for a value kept in
    // its original offset. This one shows that the result itself is held in UTC.
    EXPECT_EQ(occurredAt("2026-01-05T17:00:00+08:00").offsetFromUtc(), 0);
}

// The first failing rule of the fixed order is the one reported.
TEST(AgentBridgeEnvelopeValidatorTest, ReportsTheEarliestFailingRule)
{
    // The order inside the braces does not reach the message, because QJsonObject keeps its keys
    // sorted. Title sorts ahead of turnHash, for example, yet the identity error is the one
    // expected for that pair, so the order tested belongs to the rules and not to the text.
    const auto decodeWith = [](std::initializer_list<std::pair<const char*, QJsonValue>> members) {
        QJsonObject object = validEnvelopeObject();
        for (const auto& [key, value] : members) {
            object.insert(QLatin1String(key), value);
        }
        return decodeError(envelopeMessage(object));
    };
    // Only letters change in upper case, so testHash(3) must contain at least one of a to f for
    // this to be an invalid hash.
    const QString badHash = testHash(3).toUpper();
    // Each pair breaks two neighbouring rules and expects the earlier one. Chained together, the
    // pairs fix the order: version, identity, title, workspace, origin, error kind. A rule
    // inserted between two of them needs a pair on either side to hold its place.
    EXPECT_EQ(decodeWith({{"schemaVersion", 2}, {"sessionHash", badHash}}), Error::UnsupportedVersion);
    EXPECT_EQ(decodeWith({{"turnHash", badHash}, {"title", QString()}}), Error::InvalidIdentity);
    EXPECT_EQ(decodeWith({{"title", QStringLiteral("a\nb")}, {"workspaceName", QStringLiteral("a/b")}}),
              Error::InvalidTitle);
    EXPECT_EQ(decodeWith({{"workspaceName", QStringLiteral("a/b")}, {"originProcessID", 0}}),
              Error::InvalidWorkspace);
    EXPECT_EQ(decodeWith({{"originProcessID", 0}, {"errorKind", QStringLiteral("bad")}}),
              Error::InvalidOrigin);
    // A message that does not decode is malformed whatever else is wrong with it.
    EXPECT_EQ(decodeWith({{"schemaVersion", 2}, {"provider", QStringLiteral("codex")}}), Error::Malformed);
}

TEST(AgentBridgeEnvelopeValidatorTest, RecognisesSha256Text)
{
    const QString hash = testHash(9);
    EXPECT_TRUE(AgentBridgeEnvelopeValidator::isSHA256(hash));
    // Only the shape is judged, so 64 zeros pass without being the digest of anything in
    // particular.
    EXPECT_TRUE(AgentBridgeEnvelopeValidator::isSHA256(QString(64, QLatin1Char('0'))));
    EXPECT_FALSE(AgentBridgeEnvelopeValidator::isSHA256(QString()));
    EXPECT_FALSE(AgentBridgeEnvelopeValidator::isSHA256(hash.left(63)));
    // The length is right here, so it is the upper-case letter alone that is refused. Two
    // spellings of one digest would otherwise count as two different sessions when compared as
    // text.
    EXPECT_FALSE(AgentBridgeEnvelopeValidator::isSHA256(hash.left(63) + QLatin1Char('F')));
    // U+0661 is a digit to Unicode, so a test based on QChar::isDigit() would let it through.
    EXPECT_FALSE(AgentBridgeEnvelopeValidator::isSHA256(hash.left(63) + QChar(0x0661))); // a non-ASCII digit
    // 62 digits, a letter and a combining accent make 64 code units, so a check of the length
    // alone would accept this text. The accent in the last place is what fails.
    EXPECT_FALSE(AgentBridgeEnvelopeValidator::isSHA256(hash.left(62) + QStringLiteral("a\u0301")));
}
