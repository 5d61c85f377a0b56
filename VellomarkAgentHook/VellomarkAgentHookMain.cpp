#include "VellomarkAgentHookMain.h"

#include "AgentHookAdapter.h"
#include "AgentHookEnvelopeV1.h"
#include "AgentProcessLocator.h"
#include "UnicodeText.h"
#include "UnixDomainSocketClient.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace vellomark::agenthook {

int VellomarkAgentHookMain::main(int argc, const char* const* argv)
{
    const auto provider = providerArgument(std::span(argv, argc > 0 ? static_cast<std::size_t>(argc) : 0));
    if (!provider) {
        return 0;
    }
    // An agent that stops reading our standard output must not end the run with a signal.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        if (const auto payload = readBoundedStandardInput()) {
            AgentHookEnvelopeV1 envelope = AgentHookAdapter().envelope(*payload, *provider);
            // Claude Code and Codex run their hooks from the agent's own process, which lives
            // as long as its turns; which of Cursor's processes runs them is not known.
            const AgentProcessLocator locator;
            const auto agent = *provider == AgentHookProvider::cursor
                                   ? std::nullopt
                                   : locator.agentProcess(argc > 0 ? argv[0] : "", ::getppid(),
                                                          locator.standardStreams(::getpid()));
            if (agent) {
                envelope.originProcessID = agent->processID;
                envelope.originProcessStartTime = agent->startTime;
            }
            const auto text = encodedEnvelope(std::move(envelope));
            if (text) {
                UnixDomainSocketClient(sendTimeoutMilliseconds)
                    .send(*text, socketPath(::getuid(), std::getenv(socketParentVariable)));
            }
        }
    } catch (const std::exception&) {
        // A refused payload or an envelope that cannot be written is dropped silently.
    }

    if (*provider == AgentHookProvider::codex) {
        writeCodexReply();
    }
    return 0;
}

std::optional<AgentHookProvider>
VellomarkAgentHookMain::providerArgument(std::span<const char* const> arguments)
{
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        if (arguments[index] == nullptr || arguments[index] != providerOption) {
            continue;
        }
        if (index + 1 >= arguments.size() || arguments[index + 1] == nullptr) {
            return std::nullopt;
        }
        return agentHookProviderFromRaw(arguments[index + 1]);
    }
    return std::nullopt;
}

std::optional<std::string> VellomarkAgentHookMain::readBoundedStandardInput(int descriptor)
{
    std::array<char, readChunkBytes> buffer;
    std::string result;
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
        if (count == 0) {
            return result;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // Standard input inherited in non-blocking mode: wait for more, as a
                // blocking read would.
                pollfd watched{descriptor, POLLIN, 0};
                if (::poll(&watched, 1, -1) < 0 && errno != EINTR) {
                    return std::nullopt;
                }
                continue;
            }
            return std::nullopt;
        }
        if (result.size() + static_cast<std::size_t>(count) > maximumPayloadBytes) {
            return std::nullopt;
        }
        result.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

std::optional<std::string> VellomarkAgentHookMain::encodedEnvelope(AgentHookEnvelopeV1 envelope)
{
    std::string text = encodeAgentHookEnvelope(envelope);
    // Eighty characters can carry any number of combining marks, so a title within its
    // character limit can still make the envelope too large; the event is worth more than
    // the end of its title.
    for (const auto field : {&AgentHookEnvelopeV1::title, &AgentHookEnvelopeV1::workspaceName}) {
        while (text.size() > maximumEnvelopeBytes && envelope.*field) {
            std::string& value = *(envelope.*field);
            const std::size_t excess = text.size() - maximumEnvelopeBytes;
            value = excess < value.size() ? unicode::prefixWithinBytes(value, value.size() - excess) : "";
            if (value.empty()) {
                envelope.*field = std::nullopt;
            }
            text = encodeAgentHookEnvelope(envelope);
        }
    }
    if (text.size() > maximumEnvelopeBytes) {
        return std::nullopt;
    }
    return text;
}

std::string VellomarkAgentHookMain::socketPath(uid_t uid, const char* parentOverride)
{
    std::string parent(defaultSocketParent);
    if (parentOverride != nullptr && parentOverride[0] == '/') {
        parent = parentOverride;
        while (parent.size() > 1 && parent.back() == '/') {
            parent.pop_back();
        }
        if (parent == "/") {
            parent.clear();
        }
    }
    return parent + "/com.zevk.Vellomark-" + std::to_string(uid) + "/agent-hook-v1.sock";
}

void VellomarkAgentHookMain::writeCodexReply()
{
    std::size_t offset = 0;
    while (offset < codexReply.size()) {
        const ssize_t written =
            ::write(STDOUT_FILENO, codexReply.data() + offset, codexReply.size() - offset);
        if (written > 0) {
            offset += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            // Closed or broken standard output: nothing more to do.
            return;
        }
    }
}

} // namespace vellomark::agenthook
