/*
 * Writes an envelope as the JSON text that goes to the application. encodeAgentHookEnvelope()
 * inserts the fields one by one in their wire order and uses formatOccurredAt() for the time; a
 * failure of the JSON library while writing leaves as AgentHookEncodingError.
 */
#include "AgentHookEnvelopeV1.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace vellomark::agenthook {

std::string formatOccurredAt(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    // floor rounds towards the past, also before 1970: half a second before the epoch becomes -1 s
    // and is written as 1969-12-31T23:59:59Z. It also keeps the time of day below from being
    // negative.
    const auto seconds = floor<std::chrono::seconds>(time);
    const auto days = floor<std::chrono::days>(seconds);
    const year_month_day date{days};
    const hh_mm_ss clock{seconds - days};
    // The clock's nanosecond range (years 1677 to 2262) always gives a four-digit year.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::string encodeAgentHookEnvelope(const AgentHookEnvelopeV1& envelope)
{
    // ordered_json keeps the keys in the order they are inserted: the field order.
    nlohmann::ordered_json json;
    // An absent value adds no key at all, rather than a null.
    const auto putIfPresent = [&json](const char* key, const auto& value) {
        if (value) {
            json[key] = *value;
        }
    };
    json["schemaVersion"] = envelope.schemaVersion;
    json["provider"] = toRaw(envelope.provider);
    json["event"] = toRaw(envelope.event);
    json["sessionHash"] = envelope.sessionHash;
    putIfPresent("turnHash", envelope.turnHash);
    putIfPresent("title", envelope.title);
    putIfPresent("workspaceName", envelope.workspaceName);
    json["occurredAt"] = formatOccurredAt(envelope.occurredAt);
    putIfPresent("originBundleID", envelope.originBundleID);
    putIfPresent("originProcessID", envelope.originProcessID);
    if (envelope.originProcessID) {
        putIfPresent("originProcessStartTime", envelope.originProcessStartTime);
    }
    putIfPresent("errorKind", envelope.errorKind);
    try {
        // The -1 puts everything on one line without padding, and `false` writes non-ASCII text as
        // UTF-8 instead of escaping it.
        return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
    } catch (const nlohmann::ordered_json::exception& error) {
        // Text that is not valid UTF-8 cannot be written.
        throw AgentHookEncodingError(error.what());
    }
}

} // namespace vellomark::agenthook
