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
// input, sends the envelope to the application's per-user socket, answers Codex with "{}"
// and always exits with status 0. It reads no environment, files or settings, writes no
// log and nothing to standard error.
class VellomarkAgentHookMain {
public:
    static constexpr std::string_view providerOption = "--provider";
    static constexpr std::size_t readChunkBytes = 8192;
    static constexpr std::size_t maximumPayloadBytes = 262144;
    static constexpr std::size_t maximumEnvelopeBytes = 16384;
    static constexpr std::int32_t sendTimeoutMilliseconds = 250;
    static constexpr std::string_view codexReply = "{}\n";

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

    // "/tmp/com.zevk.Vellomark-<uid>/agent-hook-v1.sock".
    static std::string socketPath(uid_t uid);

private:
    static void writeCodexReply();
};

} // namespace vellomark::agenthook
