// The built helper program as the agents run it: a real process with the payload on its
// standard input, sending to a real listener on a socket path in a private folder, which the
// helper finds through VELLOMARK_AGENT_SOCKET_PARENT.

#include "AgentHookAdapter.h"
#include "AgentHookTestHelpers.h"
#include "AgentProcessLocator.h"
#include "HookTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vellomark::agenthook;
using namespace vellomark::agenthook::test;
using nlohmann::json;

namespace {

const std::string claudeSession = "6f1c2d9e-8a4b-4c1e-9f3a-2b7d5e8c1a04";
const std::string codexSession = "019a3b7c-55e1-7d20-b9c4-0e6f1a2b3c4d";
const std::string codexTurn = "019a3b7c-6000-7000-8000-000000000001";
const std::string cursorConversation = "c0f3e9aa-1b2c-4d5e-8f90-123456789abc";
const std::string cursorGeneration = "7d1e2f30-aaaa-bbbb-cccc-ddddeeeeffff";

// Builds Claude Code's hook input for one event. Every event other than UserPromptSubmit gets the
// stop flag and no prompt, so StopFailure and SessionEnd share the shape of Stop.
json claudePayload(const std::string& event)
{
    json payload = {
        {"session_id", claudeSession},
        {"transcript_path", "/home/dev/.claude/projects/-home-dev-vellomark/" + claudeSession + ".jsonl"},
        {"cwd", "/home/dev/vellomark"},
        {"permission_mode", "default"},
        {"hook_event_name", event}};
    if (event == "UserPromptSubmit") {
        // Two lines on purpose: the title expected from this prompt is the first line alone.
        payload["prompt"] = "Add a retry to the uploader\nand cover it with tests";
    } else {
        payload["stop_hook_active"] = false;
    }
    return payload;
}

// Builds Codex's hook input, which names a turn as well as a session. Both ids must reach the
// envelope as hashes only.
json codexPayload(const std::string& event)
{
    json payload = {{"session_id", codexSession},
                    {"turn_id", codexTurn},
                    {"transcript_path", "/home/dev/.codex/sessions/2025/01/01/rollout.jsonl"},
                    {"cwd", "/home/dev/api-server"},
                    {"hook_event_name", event},
                    {"model", "gpt-5-codex"},
                    {"permission_mode", "default"}};
    if (event == "UserPromptSubmit") {
        // The request follows a list of files under its own heading. The expected title is the
        // text below that last heading, not the first line of the prompt.
        payload["prompt"] = "# Files mentioned by the user:\n\n## main.rs: src/main.rs\n\n"
                            "## My request for Codex:\nMake the server shut down cleanly\n";
    } else {
        payload["stop_hook_active"] = false;
        // The assistant's reply is in the input, yet no title is expected for a Stop event.
        payload["last_assistant_message"] = "Done.";
    }
    return payload;
}

// Builds Cursor's hook input, where the conversation id plays the part of the session and the
// generation id that of the turn. Of the two workspace roots, the first gives the expected
// workspace name, "site".
json cursorPayload(const std::string& event)
{
    json payload = {{"conversation_id", cursorConversation},
                    {"generation_id", cursorGeneration},
                    {"hook_event_name", event},
                    {"workspace_roots", json::array({"/home/dev/site", "/home/dev/other"})},
                    {"model", "default"},
                    {"cursor_version", "1.7.0"},
                    {"user_email", nullptr}};
    if (event == "beforeSubmitPrompt") {
        // Multi-byte text ending in a four-byte emoji, which must come through as the title
        // unchanged.
        payload["prompt"] =
            "\xe8\xa7\xa3\xe9\x87\x8a\xe8\xbf\x99\xe4\xb8\xaa\xe6\x96\x87\xe4\xbb\xb6 \xf0\x9f\x99\x82";
        payload["attachments"] = json::array();
    } else {
        payload["status"] = "completed";
        payload["loop_count"] = 0;
    }
    return payload;
}

// Turns the envelope's date back into seconds since 1970, or nothing when the text is not exactly
// of the form 2024-05-01T09:30:15Z.
std::optional<std::time_t> readOccurredAt(const std::string& text)
{
    // The pattern has to match the whole text before the scan below, whose result is not checked:
    // sscanf alone would accept missing digits or trailing text.
    if (!std::regex_match(text, std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)"))) {
        return std::nullopt;
    }
    std::tm parts{};
    std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                &parts.tm_hour, &parts.tm_min, &parts.tm_sec);
    // std::tm counts years from 1900 and months from 0, so 2024-05 is stored as 124 and 4.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    // timegm reads the fields as UTC; mktime would shift them by the machine's time zone.
    return ::timegm(&parts);
}

// This process's start time in clock ticks after boot.
std::uint64_t ownStartTime()
{
    std::ifstream stat("/proc/self/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto fields = AgentProcessLocator::parseStat(text);
    // Zero stands for a stat line that could not be parsed.
    return fields ? fields->startTime : 0;
}

// Fixture that owns a private socket path and at most one listener on it. A test usually calls
// listen(), runs the helper to its end, then checks the run with expectInvisibleRun and the
// delivery with receivedEnvelope or expectNoEnvelope. The helper must have ended before delivery
// is judged, since expectNoEnvelope relies on that order.
class HelperProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is claimed for the user the helper will run under. A refusal stops the test
        // here, before anything is run against that path.
        claim.emplace(hookTestUserId());
        ASSERT_EQ(claim->refusal(), "");
    }

    void TearDown() override
    {
        // The listener goes first because it listens at a path that belongs to the claim.
        listener.reset();
        claim.reset();
    }

    // Starts a fresh listener at the claimed path, replacing an earlier one. The returned
    // reference is valid until the listener is reset or replaced.
    HookListener& listen(HookListener::Mode mode = HookListener::Mode::readToEnd)
    {
        // The old listener must be gone and its socket file unlinked before the new bind, which
        // fails if the path still exists.
        listener.reset();
        ::unlink(claim->path().c_str());
        const int listening = listenUnixSocket(claim->path(), helperUser());
        EXPECT_GE(listening, 0) << claim->path();
        return listener.emplace(listening, mode);
    }

    // The user the helper runs under, when it is not this process's own.
    static std::optional<uid_t> helperUser()
    {
        // With the right to switch users, the helper runs as the test user; otherwise nothing is
        // set and it keeps this process's own user. Listener and helper both take their user from
        // here, so they agree.
        return canActAsOtherUsers() ? std::optional(hookTestUserId()) : std::nullopt;
    }

    // Runs the built helper with the given arguments. The input and user replace whatever the
    // caller put in those two options; the other options, such as the timeout, are kept.
    static ProcessResult runHelper(const std::vector<std::string>& arguments, const std::string& input,
                                   ProcessOptions options = {})
    {
        std::vector<std::string> command{VELLOMARK_HOOK_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        options.standardInput = input;
        options.uid = helperUser();
        return runProcess(command, options);
    }

    // Shorthand for the usual command line, with a single --provider and its value.
    static ProcessResult runHelper(const std::string& provider, const std::string& input,
                                   ProcessOptions options = {})
    {
        return runHelper({"--provider", provider}, input, std::move(options));
    }

    // A run that ends the way every run must: exit status 0, nothing on standard error,
    // "{}" for Codex and nothing for the others.
    static void expectInvisibleRun(const ProcessResult& result, bool codexReply)
    {
        // A helper that hangs shows up here as a timeout, and one killed by a signal such as
        // SIGPIPE in the next check.
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.signal, std::nullopt);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.standardError, "");
        EXPECT_EQ(result.standardOutput, codexReply ? "{}\n" : "");
    }

    // Proves that no envelope arrived: a probe connection made after the helper ended is
    // the first and only one the listener (at `path`, by default the real one) accepts.
    void expectNoEnvelope(const std::string& path = {})
    {
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        (path.empty() ? claim->path() : path).copy(address.sun_path, sizeof address.sun_path - 1);
        // Connections to a Unix socket are accepted in the order they were made. Had the helper
        // connected during its run, its connection would come before the probe and the checks
        // below would see it.
        ASSERT_EQ(::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::send(probe, "probe", 5, MSG_NOSIGNAL), 5);
        ::close(probe);
        ASSERT_TRUE(listener->waitForMessages(1));
        // The count of connections is checked as well as the text, so a helper that connected and
        // sent nothing also fails the test.
        EXPECT_EQ(listener->messages(), std::vector<std::string>{"probe"});
        EXPECT_EQ(listener->acceptedConnections(), 1u);
    }

    // Waits for the helper's message and returns it parsed. Null comes back when nothing arrived,
    // so a caller that reads several fields first asserts that it has an object.
    json receivedEnvelope()
    {
        if (!listener->waitForMessages(1)) {
            ADD_FAILURE() << "no envelope arrived";
            return {};
        }
        const auto messages = listener->messages();
        EXPECT_EQ(messages.size(), 1u);
        const std::string& message = messages.front();
        // The wire format is one line: the only newline is the last byte, and there is text before
        // it.
        EXPECT_TRUE(message.size() > 1 && message.back() == '\n' && message.find('\n') == message.size() - 1)
            << message;
        // With exceptions turned off, text that is not JSON gives a discarded value, which is not
        // an object either.
        return json::parse(message, nullptr, false);
    }

    // Optional so that SetUp can create it and TearDown can release it at a chosen moment.
    std::optional<PrivateSocketPath> claim;
    std::optional<HookListener> listener;
};

// One agent event with the envelope it should produce. Session and turn hold the raw ids, which
// the test hashes itself; an empty optional means the envelope has no value for that field.
struct AgentRunCase {
    const char* name;
    std::string provider;
    json payload;
    std::string event;
    std::string session;
    std::optional<std::string> turn;
    std::optional<std::string> title;
    std::optional<std::string> workspace;

    // Makes GoogleTest print the short name in its reports instead of the whole structure.
    friend void PrintTo(const AgentRunCase& c, std::ostream* out) { *out << c.name; }
};

class HelperAgentPayloadTest : public HelperProcessTest,
                               public ::testing::WithParamInterface<AgentRunCase> {};

TEST_P(HelperAgentPayloadTest, DeliversTheEnvelopeInvisibly)
{
    const auto& c = GetParam();
    listen();
    // The two clock readings enclose the helper's run, so the envelope's date must lie between
    // them, give or take one second.
    const auto before = std::time(nullptr);
    const auto result = runHelper(c.provider, c.payload.dump());
    const auto after = std::time(nullptr);
    expectInvisibleRun(result, c.provider == "CODEX");

    const json envelope = receivedEnvelope();
    ASSERT_TRUE(envelope.is_object());
    EXPECT_EQ(envelope["schemaVersion"], 1);
    EXPECT_EQ(envelope["provider"], c.provider);
    EXPECT_EQ(envelope["event"], c.event);
    EXPECT_EQ(envelope["sessionHash"], AgentHookAdapter::sha256(c.session));
    // Looking up a missing key yields null, so one comparison covers both the expected value and
    // the expected absence. The same holds for the title, workspace and process checks.
    EXPECT_EQ(envelope.value("turnHash", json()), c.turn ? json(AgentHookAdapter::sha256(*c.turn)) : json());
    EXPECT_EQ(envelope.value("title", json()), c.title ? json(*c.title) : json());
    EXPECT_EQ(envelope.value("workspaceName", json()), c.workspace ? json(*c.workspace) : json());
    // The error kind must be present for a failed event and absent for the others.
    EXPECT_EQ(envelope.contains("errorKind"), c.event == "failed");
    EXPECT_FALSE(envelope.contains("originBundleID"));
    // The agent that ran the helper: this test (Cursor's is not named).
    const bool named = c.provider != "CURSOR";
    EXPECT_EQ(envelope.value("originProcessID", json()), named ? json(::getpid()) : json());
    EXPECT_EQ(envelope.value("originProcessStartTime", json()), named ? json(ownStartTime()) : json());
    const auto occurredAt = readOccurredAt(envelope.value("occurredAt", ""));
    ASSERT_TRUE(occurredAt.has_value()) << envelope.dump();
    EXPECT_GE(*occurredAt, before - 1);
    EXPECT_LE(*occurredAt, after + 1);

    // Searches the whole envelope, not single fields, so a raw id that slipped into any value
    // would be found. Only hashes may leave the helper.
    const std::string wire = envelope.dump();
    EXPECT_EQ(wire.find(c.session), std::string::npos);
    if (c.turn) {
        EXPECT_EQ(wire.find(*c.turn), std::string::npos);
    }
}

// Covers prompt and stop events for each agent, plus failure and session end for Claude Code.
// Titles are expected for prompts alone, and the workspace is the last part of the folder path:
// /home/dev/api-server gives api-server. The function at the end turns each case's name into the
// test's name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Agents, HelperAgentPayloadTest,
    ::testing::Values(
        AgentRunCase{"ClaudePrompt", "CLAUDE_CODE", claudePayload("UserPromptSubmit"), "started",
                     claudeSession, std::nullopt, "Add a retry to the uploader", "vellomark"},
        AgentRunCase{"ClaudeStop", "CLAUDE_CODE", claudePayload("Stop"), "completed", claudeSession,
                     std::nullopt, std::nullopt, "vellomark"},
        AgentRunCase{"ClaudeStopFailure", "CLAUDE_CODE", claudePayload("StopFailure"), "failed",
                     claudeSession, std::nullopt, std::nullopt, "vellomark"},
        AgentRunCase{"ClaudeSessionEnd", "CLAUDE_CODE", claudePayload("SessionEnd"), "sessionEnded",
                     claudeSession, std::nullopt, std::nullopt, "vellomark"},
        AgentRunCase{"CodexPrompt", "CODEX", codexPayload("UserPromptSubmit"), "started", codexSession,
                     codexTurn, "Make the server shut down cleanly", "api-server"},
        AgentRunCase{"CodexStop", "CODEX", codexPayload("Stop"), "completed", codexSession, codexTurn,
                     std::nullopt, "api-server"},
        AgentRunCase{
            "CursorPrompt", "CURSOR", cursorPayload("beforeSubmitPrompt"), "started", cursorConversation,
            cursorGeneration,
            "\xe8\xa7\xa3\xe9\x87\x8a\xe8\xbf\x99\xe4\xb8\xaa\xe6\x96\x87\xe4\xbb\xb6 \xf0\x9f\x99\x82",
            "site"},
        AgentRunCase{"CursorStop", "CURSOR", cursorPayload("stop"), "completed", cursorConversation,
                     cursorGeneration, std::nullopt, "site"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HelperProcessTest, CommandLineChoosesTheAgent)
{
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> provider; // nothing: the run does nothing at all
    };
    // When --provider is repeated the first one counts, and unknown options before it are skipped.
    // A lowercase name, a missing value and the form with an equals sign each leave the helper
    // without an agent.
    const Case cases[] = {
        {{"--provider", "CODEX", "--provider", "CURSOR"}, "CODEX"},
        {{"--hook", "stop", "--provider", "CURSOR"}, "CURSOR"},
        {{"--provider", "codex"}, std::nullopt},
        {{"--provider"}, std::nullopt},
        {{"--provider=CODEX"}, std::nullopt},
        {{}, std::nullopt},
    };
    // Carries both a session id and a conversation id, so the same input can be delivered for
    // Codex and for Cursor.
    const std::string payload =
        json{{"hook_event_name", "Stop"}, {"session_id", "s"}, {"conversation_id", "s"}}.dump();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        listen();
        // Without an agent the helper must not read its input: it is held open until the
        // helper ends, so a read would never finish.
        ProcessOptions options;
        options.holdStandardInputOpen = !c.provider;
        // Turns a helper stuck on the open input into a failed check instead of a test that hangs.
        options.timeout = std::chrono::seconds(10);
        const auto result = runHelper(c.arguments, payload, options);
        expectInvisibleRun(result, c.provider == "CODEX");
        if (c.provider) {
            EXPECT_EQ(receivedEnvelope()["provider"], *c.provider);
        } else {
            expectNoEnvelope();
        }
        listener.reset();
    }
}

TEST_F(HelperProcessTest, RefusedInputSendsNothingAndStillAnswersCodex)
{
    const std::string head = R"({"hook_event_name":"Stop","session_id":"s","padding":")";
    const std::string tail = "\"}";
    // The head is 54 bytes and the tail 2, so 262088 bytes of padding give exactly 262144, the
    // largest input accepted.
    const std::string atCap = head + repeated("x", 262144 - head.size() - tail.size()) + tail;
    ASSERT_EQ(atCap.size(), 262144u);
    // Still valid JSON with the same fields, so length is the one thing that can make the helper
    // refuse it.
    const std::string overCap = head + repeated("x", 262145 - head.size() - tail.size()) + tail;

    struct Case {
        const char* name;
        std::string provider;
        std::string input;
        bool delivered;
    };
    const Case cases[] = {
        {"largest payload", "CODEX", atCap, true},
        {"one byte over", "CODEX", overCap, false},
        {"one byte over, Cursor", "CURSOR", overCap, false},
        {"empty input", "CODEX", "", false},
        {"empty input, Claude Code", "CLAUDE_CODE", "", false},
        {"not JSON", "CODEX", "hello", false},
        {"invalid UTF-8", "CLAUDE_CODE", "{\"hook_event_name\":\"Stop\",\"session_id\":\"\xff\"}", false},
        {"nested agent", "CODEX", R"({"hook_event_name":"Stop","session_id":"s","is_subagent":true})", false},
        {"no session", "CURSOR", R"({"hook_event_name":"stop"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listen();
        const auto result = runHelper(c.provider, c.input);
        // Refused or not, a Codex run must print its reply, and the other agents must see no
        // output.
        expectInvisibleRun(result, c.provider == "CODEX");
        if (c.delivered) {
            EXPECT_EQ(receivedEnvelope()["event"], "completed");
        } else {
            expectNoEnvelope();
        }
        listener.reset();
    }
}

TEST_F(HelperProcessTest, AnOversizedTitleIsShortenedUntilTheEnvelopeFits)
{
    // Eighty characters that each carry many combining marks: a title of 80 characters
    // whose envelope would be larger than 16384 bytes.
    const std::string heavyTitle = repeated("a" + repeated("\xcc\x81", 120), 80);
    listen();
    const auto result = runHelper(
        "CLAUDE_CODE",
        json{{"hook_event_name", "UserPromptSubmit"}, {"session_id", "s"}, {"prompt", heavyTitle}}.dump());
    expectInvisibleRun(result, false);
    const json envelope = receivedEnvelope();
    ASSERT_TRUE(envelope.is_object());
    EXPECT_EQ(envelope["event"], "started");
    const std::string title = envelope.value("title", "");
    ASSERT_FALSE(title.empty());
    EXPECT_LT(title.size(), heavyTitle.size());
    // Compares as many bytes of the prompt as the title has: shortening may cut the end but not
    // alter or add anything.
    EXPECT_EQ(heavyTitle.compare(0, title.size(), title), 0) << "the title is the start of the prompt";
    // The parsed envelope is written out again without the closing newline, so this measures the
    // JSON text alone.
    EXPECT_LE(envelope.dump().size(), 16384u);
}

// No call to listen() here: the fixture has claimed the path, but nothing of its own accepts
// connections there.
TEST_F(HelperProcessTest, EndsNormallyWhenNobodyListens)
{
    for (const char* provider : {"CLAUDE_CODE", "CODEX", "CURSOR"}) {
        const auto result = runHelper(provider, codexPayload("Stop").dump());
        expectInvisibleRun(result, std::string(provider) == "CODEX");
    }
}

TEST_F(HelperProcessTest, BrokenPipesNeverChangeTheExitStatus)
{
    // Codex stops reading before the reply: writing "{}" meets a broken pipe.
    listen();
    ProcessOptions options;
    // There is no output to compare in this run, so the other conditions are checked one by one
    // instead of through expectInvisibleRun.
    options.closedStandardOutput = true;
    const auto result = runHelper("CODEX", codexPayload("Stop").dump(), options);
    EXPECT_EQ(result.signal, std::nullopt) << "ended by signal " << result.signal.value_or(0);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    // The envelope was sent before the reply was attempted.
    EXPECT_EQ(receivedEnvelope()["provider"], "CODEX");
    listener.reset();

    // A listener that hangs up at once.
    listen(HookListener::Mode::closeAtOnce);
    // The hang-up races with the helper's write, so several runs give different orders a chance to
    // occur.
    for (int run = 0; run < 5; ++run) {
        expectInvisibleRun(runHelper("CODEX", codexPayload("Stop").dump()), true);
    }
}

TEST_F(HelperProcessTest, ListenerUnderAnotherUserReceivesNothing)
{
    if (!canActAsOtherUsers()) {
        GTEST_SKIP() << "a listener under another user id needs root";
    }
    ::unlink(claim->path().c_str());
    // Built directly rather than through listen(), which would run the listener under the helper's
    // own user.
    listener.emplace(listenUnixSocket(claim->path(), foreignUserId));
    // The socket file is the helper user's; only the listening process is someone else's.
    ASSERT_EQ(::lchown(claim->path().c_str(), hookTestUserId(), hookTestUserId()), 0);
    const auto result = runHelper("CODEX", codexPayload("Stop").dump());
    expectInvisibleRun(result, true);
    // The helper connected, saw a peer under another user id and wrote nothing.
    ASSERT_TRUE(listener->waitForMessages(1));
    // One empty message means a connection that was opened and closed without a byte being sent.
    EXPECT_EQ(listener->messages(), std::vector<std::string>{""});
}

// Another local user makes the helper user's socket folder before the application does and
// puts a link inside to another socket of the helper user: the helper must not follow it,
// although the listener there runs under the helper's own user id.
TEST_F(HelperProcessTest, AFolderMadeByAnotherUserLeadsNowhere)
{
    if (!canActAsOtherUsers()) {
        GTEST_SKIP() << "a folder of another user needs root";
    }
    const uid_t victim = hookTestUserId();
    char pattern[] = "/tmp/vmother-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string elsewhere = pattern;
    const std::string otherSocket = elsewhere + "/other.sock";
    // Everything before the last slash of the socket path, which is the folder this test replaces.
    const std::string folder = claim->path().substr(0, claim->path().rfind('/'));
    // Whatever happens, the folder is given back as the claim found it: the helper user's,
    // private.
    struct Restore {
        std::function<void()> run;
        // A failed ASSERT returns from the test body at once. The destructor still runs then, and
        // before TearDown, so the claim finds its folder again.
        ~Restore() { run(); }
    } restore{[&] {
        // The order matters: the listener stops first, and the link is removed before the folder,
        // because rmdir works only on an empty one.
        listener.reset();
        ::unlink(claim->path().c_str());
        ::rmdir(folder.c_str());
        ::mkdir(folder.c_str(), 0700);
        (void)!::chown(folder.c_str(), victim, victim);
        ::unlink(otherSocket.c_str());
        ::rmdir(elsewhere.c_str());
    }};
    // mkdtemp makes a folder that only its owner can enter. Giving it to the helper user keeps
    // plain lack of access from being the reason nothing arrives.
    ASSERT_EQ(::chown(elsewhere.c_str(), victim, victim), 0);
    listener.emplace(listenUnixSocket(otherSocket, victim));

    ::unlink(claim->path().c_str());
    // The helper user's own folder has to be empty and gone before the foreign one can take its
    // name.
    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    // Mode 0755 lets the helper user pass through the foreign folder, so the link inside can be
    // reached and its owner is what counts.
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chown(folder.c_str(), foreignUserId, foreignUserId), 0);
    ASSERT_EQ(::symlink(otherSocket.c_str(), claim->path().c_str()), 0);
    // lchown changes the link itself; chown would follow it and change the other socket's owner.
    ASSERT_EQ(::lchown(claim->path().c_str(), foreignUserId, foreignUserId), 0);

    const auto result = runHelper("CLAUDE_CODE", claudePayload("UserPromptSubmit").dump());
    expectInvisibleRun(result, false);
    // The probe goes to the link's target, as that is where this test's listener is.
    expectNoEnvelope(otherSocket);
}

} // namespace

// Agents run the hook's command line through a shell: the shell, which lives only as long as
// the hook, is passed over and the agent named, whether its command line names the helper or
// it hands the helper its own standard streams. A shell that does neither could be such a
// wrapper too: then no process is named at all.
TEST_F(HelperProcessTest, NamesTheAgentBehindTheHooksShell)
{
    const std::string payload = codexPayload("Stop").dump();
    ProcessOptions options;
    options.standardInput = payload;
    options.uid = helperUser();

    listen();
    // The helper's path stands in the shell's command line. The added "exit 0" keeps the shell
    // alive as the helper's parent; a shell may otherwise replace itself with its last command.
    const std::string command = "'" + std::string(VELLOMARK_HOOK_PATH) + "' --provider CODEX";
    expectInvisibleRun(runProcess({"/bin/sh", "-c", command + "; exit 0"}, options), true);
    json envelope = receivedEnvelope();
    EXPECT_EQ(envelope.value("originProcessID", json()), json(::getpid()));
    EXPECT_EQ(envelope.value("originProcessStartTime", json()), json(ownStartTime()));

    ::setenv("AGENT_HOOK_UNDER_TEST", VELLOMARK_HOOK_PATH, 1);
    listen();
    // The command line now holds only the variable's name, not the path. The helper still shares
    // the shell's own streams, and that must be enough to recognise the wrapper.
    expectInvisibleRun(
        runProcess({"/bin/sh", "-c", "\"$AGENT_HOOK_UNDER_TEST\" --provider CODEX; exit 0"}, options), true);
    envelope = receivedEnvelope();
    EXPECT_EQ(envelope.value("originProcessID", json()), json(::getpid()));
    EXPECT_EQ(envelope.value("originProcessStartTime", json()), json(ownStartTime()));

    // The helper's input, output and error are all pipes of the shell's making.
    listen();
    // The exit status of a pipeline is that of its last command, here the second cat, which also
    // passes on the helper's reply.
    expectInvisibleRun(
        runProcess({"/bin/sh", "-c", "cat | \"$AGENT_HOOK_UNDER_TEST\" --provider CODEX 2>/dev/null | cat"},
                   options),
        true);
    ::unsetenv("AGENT_HOOK_UNDER_TEST");
    envelope = receivedEnvelope();
    // Not finding the agent costs only the two process fields; the event itself is still
    // delivered.
    EXPECT_EQ(envelope["event"], "completed");
    EXPECT_FALSE(envelope.contains("originProcessID"));
    EXPECT_FALSE(envelope.contains("originProcessStartTime"));
}
