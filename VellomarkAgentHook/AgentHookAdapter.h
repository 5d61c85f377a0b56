#pragma once

#include "AgentHookEnvelopeV1.h"
#include "AgentHookProvider.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vellomark::agenthook {

// Why a hook payload was refused; nothing is sent for it.
class AgentHookAdapterError : public std::exception {
public:
    enum class Code { invalidJSON, unsupportedEvent, missingSessionIdentifier };

    explicit AgentHookAdapterError(Code code) : code_(code) {}
    Code code() const { return code_; }
    const char* what() const noexcept override;
    bool operator==(const AgentHookAdapterError& other) const { return code_ == other.code_; }

private:
    Code code_;
};

// Turns one hook payload, as Claude Code, Codex or Cursor write it on the helper's standard
// input, into an envelope, or refuses it. Session and turn identifiers leave only as their
// SHA-256 digests. Pure apart from its clock, which it reads once per envelope.
class AgentHookAdapter {
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;
    using Payload = nlohmann::json;

    static constexpr std::size_t maximumCharacters = 80;
    static constexpr std::string_view codexAttachmentHeader = "# Files mentioned by the user:";
    static constexpr std::string_view codexRequestHeader = "## My request for Codex:";
    static constexpr std::string_view failureErrorKind = "providerFailure";

    explicit AgentHookAdapter(Now now = [] { return std::chrono::system_clock::now(); });

    // Throws AgentHookAdapterError.
    AgentHookEnvelopeV1 envelope(std::string_view payload, AgentHookProvider provider) const;

    static std::optional<AgentHookEvent> normalizedEvent(AgentHookProvider provider, const Payload& payload);
    static AgentHookEvent cursorTerminalEvent(std::optional<std::string_view> value, AgentHookEvent unknown);
    static bool isExplicitNestedAgent(const Payload& payload);
    static std::optional<std::string> turnIdentifier(AgentHookProvider provider, const Payload& payload);
    static bool isCodexAttachmentWrappedPrompt(std::string_view text);
    static std::optional<std::string> codexWrappedRequestTitle(std::string_view text,
                                                               std::size_t maximumCharacters);
    static std::optional<std::string> firstNonemptySanitisedLine(std::string_view text,
                                                                 std::size_t maximumCharacters);
    static std::string sanitisedLine(std::string_view line);
    static std::string sha256(std::string_view text);
    static std::optional<std::string> workspaceName(AgentHookProvider provider, const Payload& payload);

    Now now;
};

} // namespace vellomark::agenthook
