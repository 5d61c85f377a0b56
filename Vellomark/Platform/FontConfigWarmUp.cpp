#include "Platform/FontConfigWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <future>
#include <system_error>

namespace vellomark {

namespace {

std::future<void>& pending()
{
    static std::future<void> future;
    return future;
}

} // namespace

void FontConfigWarmUp::start()
{
    std::future<void>& future = pending();
    if (future.valid()) {
        return;
    }
    try {
        // FcInit keeps the configuration it loads as the current one; Qt's font database
        // then finds it in place.
        future = std::async(std::launch::async, [] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: Qt opens them itself when it first needs them.
    }
}

void FontConfigWarmUp::waitUntilDone()
{
    std::future<void>& future = pending();
    if (future.valid()) {
        future.get();
    }
}

} // namespace vellomark
