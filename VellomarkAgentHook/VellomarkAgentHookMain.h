#pragma once

#include "AgentHookEnvelopeV1.h"
#include "AgentHookProvider.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vellomark::agenthook {

// The helper's entry: one run handles one hook event. It reads the payload from standard
// input, names the agent's process for Claude Code and Codex (AgentProcessLocator), sends
// the envelope to the application's per-user socket, answers Codex with "{}" and always
// exits with status 0. It reads no files but its ancestors' entries in /proc, no settings
// and, of its environment, only the socket folder override; it writes no log and nothing
// to standard error.
class VellomarkAgentHookMain {
public:
    static constexpr std::string_view providerOption = "--provider";
    static constexpr std::size_t readChunkBytes = 8192;
    static constexpr std::size_t maximumPayloadBytes = 262144;
    static constexpr std::size_t maximumEnvelopeBytes = 16384;
    static constexpr std::int32_t sendTimeoutMilliseconds = 250;
    static constexpr std::string_view codexReply = "{}\n";
    // Names the folder that holds the per-user socket folder in place of "/tmp", so tests
    // (and a second copy of the application) can keep their socket private. The
    // application honours the same variable.
    static constexpr const char* socketParentVariable = "VELLOMARK_AGENT_SOCKET_PARENT";
    static constexpr std::string_view defaultSocketParent = "/tmp";

    // Runs one event; the result is the exit status, always 0.
    static int main(int argc, const char* const* argv);

    // The agent named after the first "--provider" among the arguments that follow the
    // program name, or nothing.
    static std::optional<AgentHookProvider> providerArgument(std::span<const char* const> arguments);

    // Everything on `descriptor` up to end of input, or nothing after a read error or
    // once more than 262144 bytes arrive (the rest is left unread).
    static std::optional<std::string> readBoundedStandardInput(int descriptor = 0);

    // The envelope as JSON text of at most 16384 bytes. A longer text is brought under the
    // limit by cutting whole characters off the end of the title (a title with no character
    // left is left out), then likewise off the workspace name; nothing when it still does
    // not fit. Throws AgentHookEncodingError.
    static std::optional<std::string> encodedEnvelope(AgentHookEnvelopeV1 envelope);

    // "<parent>/com.zevk.Vellomark-<uid>/agent-hook-v1.sock", where the parent is
    // `parentOverride` when it is an absolute path, else "/tmp".
    static std::string socketPath(uid_t uid, const char* parentOverride = nullptr);

private:
    static void writeCodexReply();
};

} // namespace vellomark::agenthook
