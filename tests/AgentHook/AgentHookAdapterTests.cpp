#include "AgentHookAdapter.h"
#include "AgentHookTestHelpers.h"
#include "UnicodeText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

using namespace vellomark::agenthook;
using vellomark::agenthook::test::fixedClockAdapter;
using vellomark::agenthook::test::fixedInstant;
using vellomark::agenthook::test::repeated;
using Code = AgentHookAdapterError::Code;
using Event = AgentHookEvent;
using Provider = AgentHookProvider;
using nlohmann::json;

namespace {

constexpr const char* sha256OfEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char* sha256OfAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

AgentHookEnvelopeV1 convert(Provider provider, const json& payload)
{
    return fixedClockAdapter().envelope(payload.dump(), provider);
}

std::optional<Code> refusal(Provider provider, std::string_view bytes)
{
    try {
        fixedClockAdapter().envelope(bytes, provider);
    } catch (const AgentHookAdapterError& error) {
        return error.code();
    }
    return std::nullopt;
}

std::optional<std::string> titleOf(Provider provider, const std::string& prompt)
{
    const json payload = {
        {"hook_event_name", provider == Provider::cursor ? "beforeSubmitPrompt" : "UserPromptSubmit"},
        {"session_id", "s"},
        {"conversation_id", "s"},
        {"prompt", prompt}};
    return convert(provider, payload).title;
}

// Short readable names for the cases in test listings: "key=value" pairs in ASCII, with
// quotes and brackets swapped for ' and parentheses, since a listed name with brackets gets
// none of the suite's CTest properties and one without quotes could name two cases alike.
std::string describe(const json& members)
{
    std::string text;
    for (const auto& [key, value] : members.items()) {
        text += (text.empty() ? "" : " ") + key + "=" + value.dump(-1, ' ', true);
    }
    std::string ascii;
    for (char c : text) {
        switch (c) {
        case '"':
            ascii += '\'';
            break;
        case '[':
            ascii += '(';
            break;
        case ']':
            ascii += ')';
            break;
        default:
            ascii += (c >= 0x20 && c < 0x7f) ? c : '?';
        }
    }
    return ascii.empty() ? "{}" : ascii;
}

std::string describe(Provider provider, const json& members)
{
    return std::string(toRaw(provider)) + " " + describe(members);
}

// Names instantiated cases after their `name` field, in the characters test names allow.
template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

} // namespace

// ---- events

struct EventCase {
    Provider provider;
    json members;
    std::optional<Event> expected; // nothing: unsupportedEvent

    friend void PrintTo(const EventCase& c, std::ostream* out) { *out << describe(c.provider, c.members); }
};

class AdapterEventTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(AdapterEventTest, MapsTheHookToItsAgentEvent)
{
    const auto& c = GetParam();
    json payload = c.members;
    payload["session_id"] = "session-1";
    payload["conversation_id"] = "session-1";
    if (!c.expected) {
        EXPECT_EQ(refusal(c.provider, payload.dump()), Code::unsupportedEvent) << payload.dump();
        return;
    }
    const auto envelope = convert(c.provider, payload);
    EXPECT_EQ(envelope.event, *c.expected) << payload.dump();
    EXPECT_EQ(envelope.provider, c.provider);
    // "errorKind" goes with failures only.
    EXPECT_EQ(envelope.errorKind,
              envelope.event == Event::failed ? std::optional<std::string>("providerFailure") : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Agents, AdapterEventTest,
    ::testing::Values(
        EventCase{Provider::claudeCode, {{"hook_event_name", "UserPromptSubmit"}}, Event::started},
        EventCase{Provider::claudeCode, {{"hook_event_name", "Stop"}}, Event::completed},
        EventCase{Provider::claudeCode, {{"hook_event_name", "StopFailure"}}, Event::failed},
        EventCase{Provider::claudeCode, {{"hook_event_name", "SessionEnd"}}, Event::sessionEnded},
        EventCase{Provider::claudeCode, {{"hook_event_name", "userpromptSUBMIT"}}, Event::started},
        EventCase{Provider::claudeCode, {{"hook_event_name", "PreToolUse"}}, std::nullopt},
        EventCase{Provider::claudeCode, {{"hook_event_name", "beforeSubmitPrompt"}}, std::nullopt},
        EventCase{Provider::claudeCode, {{"hook_event_name", " Stop"}}, std::nullopt},
        EventCase{Provider::codex, {{"hook_event_name", "UserPromptSubmit"}}, Event::started},
        EventCase{Provider::codex, {{"hook_event_name", "Stop"}}, Event::completed},
        EventCase{Provider::codex, {{"hook_event_name", "Interrupt"}, {"reason", "user"}}, Event::cancelled},
        EventCase{Provider::codex, {{"hook_event_name", "SessionEnd"}}, Event::sessionEnded},
        EventCase{Provider::claudeCode, {{"hook_event_name", "Interrupt"}}, std::nullopt},
        EventCase{Provider::codex, {{"hook_event_name", "StopFailure"}}, std::nullopt},
        EventCase{Provider::cursor, {{"hook_event_name", "beforeSubmitPrompt"}}, Event::started},
        EventCase{Provider::cursor, {{"hook_event_name", "UserPromptSubmit"}}, std::nullopt},
        EventCase{Provider::cursor, {{"hook_event_name", "stop"}}, Event::failed},
        EventCase{Provider::cursor, {{"hook_event_name", "stop"}, {"status", "completed"}}, Event::completed},
        EventCase{Provider::cursor, {{"hook_event_name", "stop"}, {"status", "ABORTED"}}, Event::cancelled},
        EventCase{Provider::cursor, {{"hook_event_name", "stop"}, {"status", "error"}}, Event::failed},
        EventCase{Provider::cursor, {{"hook_event_name", "stop"}, {"status", "paused"}}, Event::failed},
        EventCase{Provider::cursor, {{"hook_event_name", "stop"}, {"reason", "completed"}}, Event::failed},
        EventCase{Provider::cursor,
                  {{"hook_event_name", "sessionEnd"}, {"reason", "window_close"}},
                  Event::cancelled},
        EventCase{Provider::cursor, {{"hook_event_name", "sessionEnd"}}, Event::cancelled},
        EventCase{Provider::cursor,
                  {{"hook_event_name", "sessionEnd"}, {"final_status", "completed"}},
                  Event::completed},
        EventCase{
            Provider::cursor, {{"hook_event_name", "sessionEnd"}, {"status", "Canceled"}}, Event::cancelled},
        EventCase{Provider::cursor, {{"hook_event_name", "sessionEnd"}, {"status", "failed"}}, Event::failed},
        // The first status key with a text value decides, even when its word is unknown.
        EventCase{Provider::cursor,
                  {{"hook_event_name", "sessionEnd"}, {"reason", "logout"}, {"final_status", "completed"}},
                  Event::cancelled},
        EventCase{Provider::cursor,
                  {{"hook_event_name", "sessionEnd"}, {"reason", ""}, {"final_status", "completed"}},
                  Event::completed},
        // An empty or non-text event name falls through to the next key.
        EventCase{Provider::claudeCode, {{"hook_event_name", ""}, {"event_name", "Stop"}}, Event::completed},
        EventCase{Provider::claudeCode, {{"hook_event_name", 7}, {"event", "Stop"}}, Event::completed},
        EventCase{
            Provider::claudeCode, {{"hook_event_name", "Stop"}, {"event", "SessionEnd"}}, Event::completed},
        EventCase{Provider::claudeCode, {{"event", nullptr}}, std::nullopt},
        EventCase{Provider::claudeCode, json::object(), std::nullopt}));

// ---- refusals

struct RefusalCase {
    const char* name;
    Provider provider;
    std::string bytes;
    std::optional<Code> expected; // nothing: an envelope

    friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }
};

class AdapterRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(AdapterRefusalTest, RefusesWithItsReason)
{
    const auto& c = GetParam();
    EXPECT_EQ(refusal(c.provider, c.bytes), c.expected) << c.name;
}

const std::string claudeStop = R"("hook_event_name":"Stop","session_id":"s")";

INSTANTIATE_TEST_SUITE_P(
    Payloads, AdapterRefusalTest,
    ::testing::Values(
        RefusalCase{"empty", Provider::codex, "", Code::invalidJSON},
        RefusalCase{"blank", Provider::codex, " \n", Code::invalidJSON},
        RefusalCase{"array", Provider::claudeCode, "[{" + claudeStop + "}]", Code::invalidJSON},
        RefusalCase{"number", Provider::claudeCode, "42", Code::invalidJSON},
        RefusalCase{"string", Provider::claudeCode, "\"Stop\"", Code::invalidJSON},
        RefusalCase{"null", Provider::claudeCode, "null", Code::invalidJSON},
        RefusalCase{"truncated", Provider::claudeCode, "{" + claudeStop, Code::invalidJSON},
        RefusalCase{"trailing garbage", Provider::claudeCode, "{" + claudeStop + "} x", Code::invalidJSON},
        RefusalCase{"invalid UTF-8", Provider::claudeCode, "{" + claudeStop + ",\"prompt\":\"\xc3\x28\"}",
                    Code::invalidJSON},
        RefusalCase{"overlong UTF-8", Provider::claudeCode, "{" + claudeStop + ",\"cwd\":\"\xc0\xaf\"}",
                    Code::invalidJSON},
        RefusalCase{"lone surrogate", Provider::claudeCode, "{" + claudeStop + ",\"prompt\":\"\\ud800\"}",
                    Code::invalidJSON},
        RefusalCase{"raw control character in a string", Provider::claudeCode,
                    "{" + claudeStop + ",\"prompt\":\"a\x01\"}", Code::invalidJSON},
        // A number beyond the range of a double is not accepted.
        RefusalCase{"out-of-range number", Provider::claudeCode, "{" + claudeStop + ",\"n\":1e400}",
                    Code::invalidJSON},
        RefusalCase{"huge integer", Provider::claudeCode,
                    "{" + claudeStop + ",\"n\":" + repeated("9", 300) + ",\"m\":-1e300,\"e\":1e-400}",
                    std::nullopt},
        RefusalCase{"deep nesting", Provider::claudeCode,
                    "{" + claudeStop + ",\"deep\":" + repeated("[", 100000) + repeated("]", 100000) + "}",
                    std::nullopt},
        RefusalCase{"unbalanced deep nesting", Provider::claudeCode,
                    "{" + claudeStop + ",\"deep\":" + repeated("[{\"a\":", 50000) + "}", Code::invalidJSON},
        RefusalCase{"byte order mark", Provider::claudeCode, "\xef\xbb\xbf{" + claudeStop + "}",
                    std::nullopt},
        RefusalCase{"no session", Provider::claudeCode, R"({"hook_event_name":"Stop"})",
                    Code::missingSessionIdentifier},
        RefusalCase{"empty session", Provider::claudeCode, R"({"hook_event_name":"Stop","session_id":""})",
                    Code::missingSessionIdentifier},
        RefusalCase{"numeric session", Provider::claudeCode, R"({"hook_event_name":"Stop","session_id":12})",
                    Code::missingSessionIdentifier},
        RefusalCase{"Claude Code ignores thread_id", Provider::claudeCode,
                    R"({"hook_event_name":"Stop","thread_id":"t"})", Code::missingSessionIdentifier},
        RefusalCase{"Codex thread_id", Provider::codex, R"({"hook_event_name":"Stop","thread_id":"t"})",
                    std::nullopt},
        RefusalCase{"Cursor session_id", Provider::cursor, R"({"hook_event_name":"stop","session_id":"c"})",
                    std::nullopt},
        RefusalCase{"event checked before session", Provider::codex, R"({"hook_event_name":"Start"})",
                    Code::unsupportedEvent}),
    caseName<RefusalCase>);

struct NestedCase {
    json markers;
    bool nested;

    friend void PrintTo(const NestedCase& c, std::ostream* out) { *out << describe(c.markers); }
};

class AdapterNestedAgentTest : public ::testing::TestWithParam<NestedCase> {};

TEST_P(AdapterNestedAgentTest, NestedAgentsAreNotForwarded)
{
    const auto& c = GetParam();
    json payload = c.markers;
    payload["hook_event_name"] = "Stop";
    payload["session_id"] = "s";
    EXPECT_EQ(AgentHookAdapter::isExplicitNestedAgent(payload), c.nested) << payload.dump();
    EXPECT_EQ(refusal(Provider::claudeCode, payload.dump()),
              c.nested ? std::optional(Code::unsupportedEvent) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Markers, AdapterNestedAgentTest,
    ::testing::Values(NestedCase{{{"is_subagent", true}}, true}, NestedCase{{{"is_subagent", false}}, false},
                      NestedCase{{{"is_subagent", "true"}}, false},
                      NestedCase{{{"parent_agent_id", "p-1"}}, true},
                      NestedCase{{{"parent_agent_id", ""}}, false}, NestedCase{{{"subagent_id", "x"}}, true},
                      NestedCase{{{"agent_type", "Worker"}}, true},
                      NestedCase{{{"agent_type", "workers"}}, false},
                      NestedCase{{{"agent_role", "code_SubAgentRunner"}}, true},
                      NestedCase{{{"agent_type", "main"}, {"agent_role", "worker"}}, false},
                      NestedCase{{{"agent_type", ""}, {"agent_role", "worker"}}, true},
                      NestedCase{{{"agent_type", 3}, {"agent_role", "subagent"}}, true},
                      NestedCase{{{"agent_type", "primary"}}, false}));

// ---- identities

TEST(AdapterIdentityTest, HashesIdentifiersExactlyAsRead)
{
    EXPECT_EQ(AgentHookAdapter::sha256(""), sha256OfEmpty);
    EXPECT_EQ(AgentHookAdapter::sha256("abc"), sha256OfAbc);

    const auto upper = convert(Provider::claudeCode, {{"hook_event_name", "Stop"}, {"session_id", "ABC"}});
    const auto lower = convert(Provider::claudeCode, {{"hook_event_name", "Stop"}, {"session_id", "abc"}});
    EXPECT_EQ(lower.sessionHash, sha256OfAbc);
    EXPECT_NE(upper.sessionHash, lower.sessionHash);
    const auto space = convert(Provider::claudeCode, {{"hook_event_name", "Stop"}, {"session_id", " "}});
    EXPECT_EQ(space.sessionHash, AgentHookAdapter::sha256(" "));
}

struct IdentityCase {
    Provider provider;
    json members;
    std::string session;
    std::optional<std::string> turn;

    friend void PrintTo(const IdentityCase& c, std::ostream* out) { *out << describe(c.provider, c.members); }
};

class AdapterIdentityKeysTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(AdapterIdentityKeysTest, ReadsTheAgentsOwnKeysInOrder)
{
    const auto& c = GetParam();
    json payload = c.members;
    payload["hook_event_name"] = c.provider == Provider::cursor ? "stop" : "Stop";
    const auto envelope = convert(c.provider, payload);
    EXPECT_EQ(envelope.sessionHash, AgentHookAdapter::sha256(c.session));
    EXPECT_EQ(envelope.turnHash, c.turn ? std::optional(AgentHookAdapter::sha256(*c.turn)) : std::nullopt);
    const std::string wire = encodeAgentHookEnvelope(envelope);
    EXPECT_EQ(wire.find(c.session), std::string::npos) << "raw identifier on the wire: " << wire;
}

INSTANTIATE_TEST_SUITE_P(
    Agents, AdapterIdentityKeysTest,
    ::testing::Values(
        IdentityCase{Provider::claudeCode,
                     {{"session_id", "claude-session"}, {"prompt_id", "prompt-7"}, {"turn_id", "turn-7"}},
                     "claude-session",
                     "prompt-7"},
        IdentityCase{
            Provider::claudeCode, {{"session_id", "claude-session"}}, "claude-session", std::nullopt},
        IdentityCase{Provider::codex,
                     {{"session_id", ""},
                      {"thread_id", "codex-thread"},
                      {"conversation_id", "conv"},
                      {"turn_id", "turn-3"},
                      {"prompt_id", "prompt-3"}},
                     "codex-thread",
                     "turn-3"},
        IdentityCase{
            Provider::codex, {{"conversation_id", "codex-conv"}, {"prompt_id", "p"}}, "codex-conv", "p"},
        IdentityCase{Provider::cursor,
                     {{"conversation_id", "cursor-conv"},
                      {"session_id", "other"},
                      {"generation_id", "gen-1"},
                      {"turn_id", "turn-1"}},
                     "cursor-conv",
                     "gen-1"},
        IdentityCase{Provider::cursor,
                     {{"conversation_id", 9}, {"session_id", "cursor-session"}, {"turn_id", "turn-2"}},
                     "cursor-session",
                     "turn-2"}));

// ---- titles

struct TitleCase {
    const char* name;
    Provider provider;
    std::string prompt;
    std::optional<std::string> title;

    friend void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.name; }
};

class AdapterTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(AdapterTitleTest, TakesOneCleanLineOfThePrompt)
{
    const auto& c = GetParam();
    const auto title = titleOf(c.provider, c.prompt);
    EXPECT_EQ(title, c.title) << c.name;
    if (title) {
        EXPECT_LE(unicode::characterCount(*title), 80u) << c.name;
    }
}

const std::string codexAttachmentPrompt =
    "# Files mentioned by the user:\n\n## notes.md: /home/me/notes.md\n\n"
    "## My request for Codex:\n\n  Add tests for the parser\nand more\n";

INSTANTIATE_TEST_SUITE_P(
    Prompts, AdapterTitleTest,
    ::testing::Values(
        TitleCase{"plain", Provider::claudeCode, "Fix the login bug", "Fix the login bug"},
        TitleCase{"first visible line", Provider::claudeCode,
                  "\n \t\n\x07\xe2\x80\x8b  \r\n  Refactor the parser  \nsecond line", "Refactor the parser"},
        TitleCase{"only blank lines", Provider::claudeCode, " \n\t\n\xe3\x80\x80\n\xe2\x80\x8e",
                  std::nullopt},
        TitleCase{"control and format characters removed inside", Provider::claudeCode,
                  "Fix\x01 the\xe2\x80\x8d bu\xc2\xadg\xe2\x80\xae now\x7f", "Fix the bug now"},
        TitleCase{"C1 control removed", Provider::claudeCode,
                  "a\xc2\x9a"
                  "b",
                  "ab"},
        TitleCase{"next line and separators split lines", Provider::claudeCode,
                  "\xc2\x85\xe2\x80\xa8one\xe2\x80\xa9two", "one"},
        TitleCase{"wide spaces trimmed", Provider::claudeCode,
                  "\xe3\x80\x80\xc2\xa0\xe4\xb8\xad\xe6\x96\x87\xe6\xa0\x87\xe9\xa2\x98\xe3\x80\x80",
                  "\xe4\xb8\xad\xe6\x96\x87\xe6\xa0\x87\xe9\xa2\x98"},
        TitleCase{"inner spaces kept", Provider::claudeCode, "a  \xc2\xa0 b", "a  \xc2\xa0 b"},
        TitleCase{"cut at 80", Provider::claudeCode, repeated("a", 200), repeated("a", 80)},
        TitleCase{"cut is not trimmed again", Provider::claudeCode, repeated("a", 79) + " b",
                  repeated("a", 79) + " "},
        TitleCase{"Chinese cut at 80", Provider::claudeCode, repeated("\xe4\xbb\xbb", 100),
                  repeated("\xe4\xbb\xbb", 80)},
        // Emoji sequences at the cut: joiners are format characters and go, flags and
        // modifiers stay whole characters, combining marks stay with their base.
        TitleCase{"zwj family at the cut", Provider::claudeCode,
                  repeated("a", 79) +
                      "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7",
                  repeated("a", 79) + "\xf0\x9f\x91\xa8"},
        TitleCase{"flags at the cut", Provider::claudeCode,
                  repeated("a", 79) + "\xf0\x9f\x87\xa8\xf0\x9f\x87\xb3\xf0\x9f\x87\xba\xf0\x9f\x87\xb8",
                  repeated("a", 79) + "\xf0\x9f\x87\xa8\xf0\x9f\x87\xb3"},
        TitleCase{"skin tones at the cut", Provider::claudeCode,
                  repeated("a", 78) + repeated("\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", 3),
                  repeated("a", 78) + repeated("\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", 2)},
        TitleCase{"keycaps", Provider::claudeCode, repeated("1\xef\xb8\x8f\xe2\x83\xa3", 81),
                  repeated("1\xef\xb8\x8f\xe2\x83\xa3", 80)},
        TitleCase{"combining marks", Provider::claudeCode, repeated("e\xcc\x81", 81),
                  repeated("e\xcc\x81", 80)},
        TitleCase{
            "tag sequence flag keeps its base", Provider::claudeCode,
            "\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xb3\xf3\xa0\x81\xa3\xf3\xa0\x81\xb4"
            "\xf3\xa0\x81\xbf go",
            "\xf0\x9f\x8f\xb4 go"},
        TitleCase{"Codex request after attachments", Provider::codex, codexAttachmentPrompt,
                  "Add tests for the parser"},
        TitleCase{"Codex attachments without a request", Provider::codex,
                  "# Files mentioned by the user:\n\n## notes.md: /home/me/notes.md\n", std::nullopt},
        TitleCase{"Codex request header as the last line", Provider::codex,
                  "# Files mentioned by the user:\n## My request for Codex:", std::nullopt},
        TitleCase{"Codex request header with blank lines only after it", Provider::codex,
                  "# Files mentioned by the user:\n## My request for Codex:\n \n", std::nullopt},
        TitleCase{"Codex headers recognised after cleaning", Provider::codex,
                  "  # Files mentioned by the user:\x07 \n\t## My request for Codex:\r\nShip it", "Ship it"},
        TitleCase{"Codex header in other case is plain text", Provider::codex,
                  "# files mentioned by the user:\n## My request for Codex:\nShip it",
                  "# files mentioned by the user:"},
        TitleCase{"Codex prompt without attachments", Provider::codex, "## My request for Codex:\nShip it",
                  "## My request for Codex:"},
        TitleCase{"Claude Code never unwraps", Provider::claudeCode, codexAttachmentPrompt,
                  "# Files mentioned by the user:"},
        TitleCase{"Cursor plain", Provider::cursor, "\n  Explain this file", "Explain this file"}),
    caseName<TitleCase>);

TEST(AdapterTitleRuleTest, OnlyStartedEventsCarryATitle)
{
    const auto stop =
        convert(Provider::claudeCode, {{"hook_event_name", "Stop"}, {"session_id", "s"}, {"prompt", "x"}});
    EXPECT_EQ(stop.title, std::nullopt);
    const auto fallback = convert(Provider::claudeCode, {{"hook_event_name", "UserPromptSubmit"},
                                                         {"session_id", "s"},
                                                         {"prompt", ""},
                                                         {"user_prompt", "From user_prompt"}});
    EXPECT_EQ(fallback.title, "From user_prompt");
    const auto none =
        convert(Provider::claudeCode, {{"hook_event_name", "UserPromptSubmit"}, {"session_id", "s"}});
    EXPECT_EQ(none.title, std::nullopt);
}

// ---- workspace names

struct WorkspaceCase {
    Provider provider;
    json members;
    std::optional<std::string> name;

    friend void PrintTo(const WorkspaceCase& c, std::ostream* out)
    {
        *out << describe(c.provider, c.members);
    }
};

class AdapterWorkspaceTest : public ::testing::TestWithParam<WorkspaceCase> {};

TEST_P(AdapterWorkspaceTest, NamesTheLastFolder)
{
    const auto& c = GetParam();
    json payload = c.members;
    payload["hook_event_name"] = "stop";
    payload["session_id"] = "s";
    payload["conversation_id"] = "s";
    EXPECT_EQ(AgentHookAdapter::workspaceName(c.provider, payload), c.name) << payload.dump();
    EXPECT_EQ(convert(c.provider, payload).workspaceName, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, AdapterWorkspaceTest,
    ::testing::Values(
        WorkspaceCase{Provider::claudeCode, {{"cwd", "/home/me/projects/vellomark"}}, "vellomark"},
        WorkspaceCase{Provider::claudeCode, {{"cwd", "/home/me/projects/vellomark/"}}, "vellomark"},
        WorkspaceCase{Provider::claudeCode, {{"cwd", "/home/me/projects/vellomark//"}}, "vellomark"},
        WorkspaceCase{Provider::claudeCode, {{"cwd", "/"}}, std::nullopt},
        WorkspaceCase{Provider::claudeCode, {{"cwd", "///"}}, std::nullopt},
        WorkspaceCase{Provider::claudeCode, {{"cwd", "relative/dir"}}, "dir"},
        WorkspaceCase{Provider::claudeCode, {{"cwd", "plain"}}, "plain"},
        WorkspaceCase{Provider::claudeCode, {{"cwd", ""}, {"workspace", "/srv/site"}}, "site"},
        WorkspaceCase{Provider::claudeCode, {{"cwd", 5}}, std::nullopt},
        WorkspaceCase{Provider::claudeCode, {{"cwd", "/x/na\nme"}}, "na"},
        WorkspaceCase{Provider::claudeCode, {{"cwd", "/x/ \xe2\x80\x8bspaced \t"}}, "spaced"},
        WorkspaceCase{Provider::claudeCode, {{"cwd", "/x/\xe2\x80\x8b"}}, std::nullopt},
        WorkspaceCase{Provider::claudeCode, {{"cwd", "/x/" + repeated("w", 120)}}, repeated("w", 80)},
        WorkspaceCase{
            Provider::claudeCode, {{"cwd", "/home/\xe9\xa1\xb9\xe7\x9b\xae"}}, "\xe9\xa1\xb9\xe7\x9b\xae"},
        WorkspaceCase{
            Provider::claudeCode, {{"workspace_roots", json::array({"/a/one"})}, {"cwd", "/c/four"}}, "four"},
        WorkspaceCase{Provider::codex, {{"cwd", "/work/codex-repo"}}, "codex-repo"},
        WorkspaceCase{Provider::cursor,
                      {{"workspace_roots", json::array({"/a/one", "/b/two"})}, {"cwd", "/c/four"}},
                      "one"},
        WorkspaceCase{
            Provider::cursor, {{"workspace_roots", json::array()}, {"cwd", "/c/four"}}, std::nullopt},
        WorkspaceCase{
            Provider::cursor, {{"workspace_roots", json::array({1, "", nullptr, "/r/three"})}}, "three"},
        WorkspaceCase{
            Provider::cursor, {{"workspace_roots", json::array({"/"})}, {"cwd", "/c/four"}}, std::nullopt},
        WorkspaceCase{Provider::cursor, {{"workspace_roots", "/a/one"}, {"cwd", "/c/four"}}, "four"},
        WorkspaceCase{Provider::cursor, {{"cwd", "/c/four"}}, "four"},
        WorkspaceCase{Provider::cursor, json::object(), std::nullopt}));

// ---- the envelope as a whole

TEST(AdapterEnvelopeTest, BuildsTheWholeRecordAndReadsTheClockOnce)
{
    int reads = 0;
    const AgentHookAdapter adapter([&] {
        ++reads;
        return fixedInstant();
    });
    const json payload = {{"hook_event_name", "UserPromptSubmit"},
                          {"session_id", "abc"},
                          {"prompt_id", ""},
                          {"turn_id", "t1"},
                          {"prompt", "Write the release notes"},
                          {"cwd", "/home/me/vellomark"},
                          {"transcript_path", "/home/me/.claude/projects/x.jsonl"},
                          {"permission_mode", "default"}};
    const auto envelope = adapter.envelope(payload.dump(), Provider::claudeCode);
    AgentHookEnvelopeV1 expected;
    expected.provider = Provider::claudeCode;
    expected.event = Event::started;
    expected.sessionHash = sha256OfAbc;
    expected.turnHash = AgentHookAdapter::sha256("t1");
    expected.title = "Write the release notes";
    expected.workspaceName = "vellomark";
    expected.occurredAt = fixedInstant();
    EXPECT_EQ(envelope, expected);
    EXPECT_EQ(reads, 1);

    EXPECT_THROW(adapter.envelope("[]", Provider::claudeCode), AgentHookAdapterError);
    EXPECT_EQ(reads, 1);
}

TEST(AdapterEnvelopeTest, LargestAcceptedPayloadIsConverted)
{
    const std::string head = R"({"hook_event_name":"Stop","session_id":"s","padding":")";
    const std::string tail = "\"}";
    const std::string payload = head + repeated("x", 262144 - head.size() - tail.size()) + tail;
    ASSERT_EQ(payload.size(), 262144u);
    EXPECT_EQ(convert(Provider::codex, json::parse(payload)).event, Event::completed);
}
