/*
 * Pins down the exact text an envelope becomes when encoded. Tests start from one minimal
 * envelope, fill in or spoil fields, and compare the encoder's output byte for byte, so a change
 * in field order, spacing or escaping fails here. Dates are checked through the formatter alone,
 * and the provider and event names are checked by converting them to raw text and back.
 */
#include "AgentHookEnvelopeV1.h"
#include "AgentHookTestHelpers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace vellomark::agenthook;
using vellomark::agenthook::test::fixedInstant;
using namespace std::chrono;

namespace {

// Sets just the fields that appear in every encoded envelope here; the optional ones stay unset,
// so a test can add those it needs.
AgentHookEnvelopeV1 minimalEnvelope()
{
    AgentHookEnvelopeV1 envelope;
    envelope.provider = AgentHookProvider::codex;
    envelope.event = AgentHookEvent::completed;
    envelope.sessionHash = std::string(64, 'a');
    envelope.occurredAt = fixedInstant();
    return envelope;
}

} // namespace

TEST(AgentHookEnvelopeTest, WritesCompactJsonInFieldOrderWithoutAbsentFields)
{
    // An unset optional field must leave out its key altogether rather than write null.
    EXPECT_EQ(encodeAgentHookEnvelope(minimalEnvelope()),
              R"({"schemaVersion":1,"provider":"CODEX","event":"completed","sessionHash":")" +
                  std::string(64, 'a') + R"(","occurredAt":"2024-05-01T09:30:15Z"})");

    auto full = minimalEnvelope();
    full.provider = AgentHookProvider::claudeCode;
    full.event = AgentHookEvent::failed;
    full.turnHash = std::string(64, 'b');
    // Quotes and the backslash must come out escaped, while the two Chinese characters stay as
    // plain UTF-8 bytes.
    full.title = "Say \"hi\" \\ \xe4\xbd\xa0\xe5\xa5\xbd";
    full.workspaceName = "repo";
    full.originBundleID = "com.example.Terminal";
    full.originProcessID = 4242;
    full.errorKind = "providerFailure";
    const std::string text = encodeAgentHookEnvelope(full);
    EXPECT_EQ(text, R"({"schemaVersion":1,"provider":"CLAUDE_CODE","event":"failed","sessionHash":")" +
                        std::string(64, 'a') + R"(","turnHash":")" + std::string(64, 'b') +
                        R"(","title":"Say \"hi\" \\ 你好","workspaceName":"repo",)"
                        R"("occurredAt":"2024-05-01T09:30:15Z","originBundleID":"com.example.Terminal",)"
                        R"("originProcessID":4242,"errorKind":"providerFailure"})");
    EXPECT_EQ(nlohmann::json::parse(text)["title"], *full.title);
}

TEST(AgentHookEnvelopeTest, DatesAreWholeSecondsInUtc)
{
    struct Case {
        system_clock::time_point time;
        const char* text;
    };
    // Fractions round down, never to nearest: 15.750 s plus 249 ms is 15.999 s and still prints
    // 15. Half a second before 1970 prints 23:59:59 of the day before, which cutting towards zero
    // would get wrong. The 1678 and 2262 rows lie near the limits of a 64-bit nanosecond clock.
    const Case cases[] = {
        {system_clock::time_point{}, "1970-01-01T00:00:00Z"},
        {fixedInstant() + milliseconds{249}, "2024-05-01T09:30:15Z"},
        {system_clock::time_point{} - milliseconds{500}, "1969-12-31T23:59:59Z"},
        {sys_days{year{2024} / February / 29} + hours{23} + minutes{59} + seconds{59},
         "2024-02-29T23:59:59Z"},
        {sys_days{year{2262} / January / 1}, "2262-01-01T00:00:00Z"},
        {sys_days{year{1678} / January / 1} + hours{1}, "1678-01-01T01:00:00Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatOccurredAt(c.time), c.text);
    }
}

TEST(AgentHookEnvelopeTest, TextThatIsNotUtf8CannotBeWritten)
{
    auto envelope = minimalEnvelope();
    // The byte 0xff can't occur in UTF-8, so encoding has to throw rather than replace it.
    envelope.title = "bad \xff byte";
    EXPECT_THROW(encodeAgentHookEnvelope(envelope), AgentHookEncodingError);
}

TEST(AgentHookEnvelopeTest, RawValuesMatchExactly)
{
    for (auto provider :
         {AgentHookProvider::claudeCode, AgentHookProvider::codex, AgentHookProvider::cursor}) {
        EXPECT_EQ(agentHookProviderFromRaw(toRaw(provider)), provider);
    }
    for (auto event : {AgentHookEvent::started, AgentHookEvent::completed, AgentHookEvent::failed,
                       AgentHookEvent::cancelled, AgentHookEvent::sessionEnded}) {
        EXPECT_EQ(agentHookEventFromRaw(toRaw(event)), event);
    }
    // Matching ignores neither case nor surrounding spaces, and a prefix such as CLAUDE is not
    // enough.
    for (const char* other : {"codex", "Codex", " CODEX", "CODEX ", "", "CLAUDE"}) {
        EXPECT_EQ(agentHookProviderFromRaw(other), std::nullopt) << other;
    }
    EXPECT_EQ(agentHookEventFromRaw("Started"), std::nullopt);
}
