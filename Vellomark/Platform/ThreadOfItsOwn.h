#pragma once

#include <future>
#include <system_error>
#include <type_traits>

namespace vellomark {

// Runs `work` on a thread of its own, for start-up work that must not wait behind a busy
// pool. The future is empty when no thread can be started: the caller then does the work
// where it is needed.
template <typename Work> std::future<std::invoke_result_t<Work>> onThreadOfItsOwn(Work work)
{
    try {
        return std::async(std::launch::async, std::move(work));
    } catch (const std::system_error&) {
        return {};
    }
}

} // namespace vellomark
