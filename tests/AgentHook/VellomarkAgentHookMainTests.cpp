#include "VellomarkAgentHookMain.h"

#include "AgentHookTestHelpers.h"
#include "UnicodeText.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vellomark::agenthook;
using Main = VellomarkAgentHookMain;

TEST(HookMainProviderArgumentTest, FirstProviderOptionDecides)
{
    struct Case {
        std::vector<const char*> arguments;
        std::optional<AgentHookProvider> provider;
    };
    const Case cases[] = {
        {{"hook", "--provider", "CLAUDE_CODE"}, AgentHookProvider::claudeCode},
        {{"hook", "--provider", "CODEX"}, AgentHookProvider::codex},
        {{"hook", "--provider", "CURSOR"}, AgentHookProvider::cursor},
        {{"hook", "--provider", "codex"}, std::nullopt},
        {{"hook", "--provider", "CODEX", "--provider", "CURSOR"}, AgentHookProvider::codex},
        {{"hook", "--provider", "nope", "--provider", "CURSOR"}, std::nullopt},
        {{"hook", "--verbose", "--provider", "CURSOR", "extra"}, AgentHookProvider::cursor},
        {{"hook", "--provider"}, std::nullopt},
        {{"hook", "--provider=CODEX"}, std::nullopt},
        {{"hook", "CODEX"}, std::nullopt},
        {{"hook"}, std::nullopt},
        {{}, std::nullopt},
        // The program name itself is never read as an option.
        {{"--provider", "CODEX"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Main::providerArgument(c.arguments), c.provider) << c.arguments.size();
    }
}

TEST(HookMainStandardInputTest, ReadsUpToTheCapAndNoFurther)
{
    struct Case {
        std::size_t size;
        bool accepted;
    };
    const Case cases[] = {{0, true},      {1, true},       {8192, true},   {8193, true},
                          {262144, true}, {262145, false}, {600000, false}};
    for (const auto& c : cases) {
        // Node-based agents hand their hooks a socket pair as standard input; sending with
        // MSG_NOSIGNAL lets the writer see the reader's early close as an error.
        int pipe[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipe), 0);
        std::string payload(c.size, 'p');
        for (std::size_t index = 0; index < payload.size(); index += 4099) {
            payload[index] = static_cast<char>('a' + index % 26);
        }
        std::thread writer([&] {
            std::size_t offset = 0;
            while (offset < payload.size()) {
                const ssize_t written =
                    ::send(pipe[1], payload.data() + offset, payload.size() - offset, MSG_NOSIGNAL);
                if (written <= 0) {
                    break; // the reader stopped at the cap and closed its end
                }
                offset += static_cast<std::size_t>(written);
            }
            ::close(pipe[1]);
        });
        const auto read = Main::readBoundedStandardInput(pipe[0]);
        ::close(pipe[0]);
        writer.join();
        if (c.accepted) {
            EXPECT_EQ(read, payload) << c.size;
        } else {
            EXPECT_EQ(read, std::nullopt) << c.size;
        }
    }
}

TEST(HookMainStandardInputTest, ReadErrorGivesNothing)
{
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ::close(pipe[0]);
    // Reading the write end of a pipe fails with EBADF.
    EXPECT_EQ(Main::readBoundedStandardInput(pipe[1]), std::nullopt);
    ::close(pipe[1]);
}

TEST(HookMainStandardInputTest, NonBlockingInputIsWaitedFor)
{
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(::write(pipe[1], "{\"a\":", 5), 5);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        (void)!::write(pipe[1], "1}", 2);
        ::close(pipe[1]);
    });
    EXPECT_EQ(Main::readBoundedStandardInput(pipe[0]), "{\"a\":1}");
    writer.join();
    ::close(pipe[0]);
}

TEST(HookMainSocketPathTest, BuiltFromTheUserId)
{
    EXPECT_EQ(Main::socketPath(501), "/tmp/com.zevk.Vellomark-501/agent-hook-v1.sock");
    EXPECT_EQ(Main::socketPath(0), "/tmp/com.zevk.Vellomark-0/agent-hook-v1.sock");
    EXPECT_EQ(Main::socketPath(4294967294u), "/tmp/com.zevk.Vellomark-4294967294/agent-hook-v1.sock");
}

TEST(HookMainSocketPathTest, AnAbsoluteOverrideReplacesTheTmpFolder)
{
    struct Case {
        const char* parent;
        const char* path;
    };
    const Case cases[] = {
        {nullptr, "/tmp/com.zevk.Vellomark-501/agent-hook-v1.sock"},
        {"", "/tmp/com.zevk.Vellomark-501/agent-hook-v1.sock"},
        {"tmp/private", "/tmp/com.zevk.Vellomark-501/agent-hook-v1.sock"},
        {"/tmp/vmsock-a1", "/tmp/vmsock-a1/com.zevk.Vellomark-501/agent-hook-v1.sock"},
        {"/tmp/vmsock-a1//", "/tmp/vmsock-a1/com.zevk.Vellomark-501/agent-hook-v1.sock"},
        {"/", "/com.zevk.Vellomark-501/agent-hook-v1.sock"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Main::socketPath(501, c.parent), c.path) << (c.parent ? c.parent : "(unset)");
    }
}

TEST(HookMainEncodedEnvelopeTest, ShortensTheTitleThenTheWorkspaceUntilTheEnvelopeFits)
{
    using test::repeated;
    // Eighty characters of 241 bytes each; a quotation mark is written as two bytes.
    const std::string heavy = repeated("a" + repeated("\xcc\x81", 120), 80);
    const std::string heavyQuoted = repeated("\"" + repeated("\xcc\x81", 120), 80);
    struct Case {
        const char* name;
        std::optional<std::string> title;
        std::optional<std::string> workspace;
        bool titleKept;     // some of the title is left
        bool workspaceKept; // the whole workspace name is left
    };
    const Case cases[] = {
        {"plain", "Fix the login bug", "vellomark", true, true},
        {"heavy title", heavy, "vellomark", true, true},
        {"heavy title of escaped characters", heavyQuoted, std::nullopt, true, true},
        {"heavy title and workspace", heavy, heavy, false, false},
        {"heavy workspace only", std::nullopt, heavy, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AgentHookEnvelopeV1 envelope;
        envelope.sessionHash = std::string(64, 'a');
        envelope.title = c.title;
        envelope.workspaceName = c.workspace;
        const auto text = Main::encodedEnvelope(envelope);
        ASSERT_TRUE(text.has_value());
        EXPECT_LE(text->size(), Main::maximumEnvelopeBytes);
        const auto decoded = nlohmann::json::parse(*text);
        const std::string title = decoded.value("title", "");
        const std::string workspace = decoded.value("workspaceName", "");
        EXPECT_EQ(!title.empty(), c.titleKept);
        if (c.title) {
            // Whole characters from the start of the title.
            EXPECT_TRUE(c.title->starts_with(title) &&
                        unicode::prefixWithinBytes(*c.title, title.size()).size() == title.size())
                << title.size();
        }
        if (c.title && c.workspaceKept && c.title != title) {
            EXPECT_GT(text->size() + 2 * 241, Main::maximumEnvelopeBytes);
        }
        if (c.workspaceKept) {
            EXPECT_TRUE(workspace == c.workspace.value_or("")) << workspace.size();
        } else {
            EXPECT_TRUE(c.workspace->starts_with(workspace) && workspace.size() < c.workspace->size())
                << workspace.size();
        }
    }
}
