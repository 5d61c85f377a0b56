#include "Platform/FontConfigWarmUp.h"

#include "Platform/ThreadOfItsOwn.h"

#include <QFontDatabase>

#include <fontconfig/fontconfig.h>

#include <future>

namespace vellomark {

namespace {

std::shared_future<void>& fontconfigOpened()
{
    static std::shared_future<void> future;
    return future;
}

std::future<void>& databaseFilled()
{
    static std::future<void> future;
    return future;
}

} // namespace

void FontConfigWarmUp::start()
{
    std::shared_future<void>& opened = fontconfigOpened();
    if (!opened.valid()) {
        // FcInit keeps the configuration it loads as the current one; Qt's font database
        // then finds it in place. Without a thread to spare, the fonts open where first needed.
        std::future<void> future = onThreadOfItsOwn([] { FcInit(); });
        if (future.valid()) {
            opened = future.share();
        }
    }
}

void FontConfigWarmUp::startFontDatabase()
{
    std::future<void>& filled = databaseFilled();
    if (!filled.valid()) {
        // Qt's font database is safe to fill from any thread; the GUI thread's first font
        // waits for it under the database's own lock if it comes sooner.
        filled = onThreadOfItsOwn([opened = fontconfigOpened()] {
            if (opened.valid()) {
                opened.wait();
            }
            QFontDatabase::families();
        });
    }
}

void FontConfigWarmUp::waitUntilDone()
{
    if (std::future<void>& filled = databaseFilled(); filled.valid()) {
        filled.get();
    }
    if (const std::shared_future<void>& opened = fontconfigOpened(); opened.valid()) {
        opened.wait();
    }
}

} // namespace vellomark
