/*
 * Shared helpers that keep the tests repeatable: text of an exact size, and one fixed moment that
 * serves both as a date and as an adapter's clock.
 */
#pragma once

#include "AgentHookAdapter.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <string_view>

namespace vellomark::agenthook::test {

// A count of zero gives an empty string.
inline std::string repeated(std::string_view text, std::size_t count)
{
    std::string result;
    result.reserve(text.size() * count);
    for (std::size_t index = 0; index < count; ++index) {
        result += text;
    }
    return result;
}

// 2024-05-01T09:30:15.750Z
inline std::chrono::system_clock::time_point fixedInstant()
{
    using namespace std::chrono;
    return sys_days{year{2024} / May / 1} + hours{9} + minutes{30} + seconds{15} + milliseconds{750};
}

inline AgentHookAdapter fixedClockAdapter()
{
    // The adapter reads the same moment on each call to its clock.
    return AgentHookAdapter([] { return fixedInstant(); });
}

} // namespace vellomark::agenthook::test
