// Feeds arbitrary payloads to the adapter and checks what any envelope it builds promises
// the application: valid, encodable text; titles and workspace names of 1 to 80 characters
// without control characters or line breaks; lower-case SHA-256 digests.

#include "AgentHookAdapter.h"
#include "AgentHookEnvelopeV1.h"
#include "UnicodeText.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace vellomark::agenthook;

namespace {

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

bool isDigest(const std::string& text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void checkLine(const std::optional<std::string>& line)
{
    if (!line) {
        return;
    }
    require(!line->empty());
    require(unicode::characterCount(*line) <= AgentHookAdapter::maximumCharacters);
    require(AgentHookAdapter::sanitisedLine(*line) == *line);
    require(unicode::splitLines(*line).size() == 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const auto provider = static_cast<AgentHookProvider>(data[0] % 3);
    const std::string_view payload(reinterpret_cast<const char*>(data + 1), size - 1);

    // The text rules on raw bytes, well-formed or not.
    const auto line =
        AgentHookAdapter::firstNonemptySanitisedLine(payload, AgentHookAdapter::maximumCharacters);
    checkLine(line);
    if (line) {
        nlohmann::json(*line).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    }

    AgentHookEnvelopeV1 envelope;
    try {
        envelope = AgentHookAdapter([] {
                       return std::chrono::system_clock::time_point{};
                   }).envelope(payload, provider);
    } catch (const AgentHookAdapterError&) {
        return 0;
    }
    require(envelope.provider == provider);
    require(isDigest(envelope.sessionHash));
    require(!envelope.turnHash || isDigest(*envelope.turnHash));
    require(!envelope.title || envelope.event == AgentHookEvent::started);
    require(envelope.errorKind.has_value() == (envelope.event == AgentHookEvent::failed));
    checkLine(envelope.title);
    checkLine(envelope.workspaceName);
    if (envelope.workspaceName) {
        require(envelope.workspaceName->find('/') == std::string::npos);
    }
    const std::string text = encodeAgentHookEnvelope(envelope);
    const auto decoded = nlohmann::json::parse(text);
    require(decoded.is_object() && decoded["sessionHash"] == envelope.sessionHash);
    return 0;
}
