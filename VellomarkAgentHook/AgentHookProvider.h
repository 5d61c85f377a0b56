#pragma once

#include <optional>
#include <string_view>

namespace vellomark::agenthook {

// The coding agent that ran the helper, as named on its command line and in the envelope.
enum class AgentHookProvider { claudeCode, codex, cursor };

constexpr std::string_view toRaw(AgentHookProvider provider)
{
    switch (provider) {
    case AgentHookProvider::claudeCode:
        return "CLAUDE_CODE";
    case AgentHookProvider::codex:
        return "CODEX";
    case AgentHookProvider::cursor:
        return "CURSOR";
    }
    return {};
}

// Exact, case-sensitive match of a raw value; any other text names no agent.
constexpr std::optional<AgentHookProvider> agentHookProviderFromRaw(std::string_view raw)
{
    for (auto provider :
         {AgentHookProvider::claudeCode, AgentHookProvider::codex, AgentHookProvider::cursor}) {
        if (toRaw(provider) == raw) {
            return provider;
        }
    }
    return std::nullopt;
}

} // namespace vellomark::agenthook
