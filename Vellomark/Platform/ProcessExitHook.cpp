#include "Platform/ProcessExitHook.h"

#include <cstdlib>
#include <utility>

namespace vellomark {

namespace {

std::function<void()>& pending()
{
    static std::function<void()> atExit;
    return atExit;
}

extern "C" void runPending()
{
    // Taken first: whatever the function does, it never runs twice.
    const std::function<void()> atExit = std::exchange(pending(), {});
    if (atExit) {
        atExit();
    }
}

} // namespace

void ProcessExitHook::install(std::function<void()> atExit)
{
    // The slot is made before the handler is registered, so it outlives the handler at exit;
    // so do the objects the function uses, made before the first install.
    std::function<void()>& slot = pending();
    static const bool registered = std::atexit(runPending) == 0;
    static_cast<void>(registered);
    slot = std::move(atExit);
}

} // namespace vellomark
