/*
 * Hands out monitors whose lifetime is the watch: each live Monitor counts in the source it came
 * from, and press() reaches the handler only while that count is above zero. One handler slot
 * serves every monitor, so a second install replaces the first handler for both. Monitors refer
 * back to the source, which must outlive them.
 */
#pragma once

#include "Platform/GlobalMouseDownMonitor.h"

#include <vector>

namespace vellomark {

// Mouse-down watches that a test fires by hand. `available` false makes every install fail.
class FakeGlobalMouseDownMonitorSource final : public GlobalMouseDownMonitorSource {
public:
    std::unique_ptr<GlobalMouseDownMonitor> install(std::function<void()> handler) override
    {
        ++installCount_;
        if (!available_) {
            return nullptr;
        }
        auto monitor = std::make_unique<Monitor>(*this);
        handler_ = std::move(handler);
        return monitor;
    }

    void setAvailable(bool available) { available_ = available; }
    bool isInstalled() const { return installed_ > 0; }
    int installCount() const { return installCount_; }
    // A press anywhere on the desktop.
    void press()
    {
        if (installed_ > 0 && handler_) {
            // Call a copy: a handler may destroy its own monitor, which clears handler_ while the
            // call is still running.
            auto handler = handler_;
            handler();
        }
    }

private:
    class Monitor final : public GlobalMouseDownMonitor {
    public:
        explicit Monitor(FakeGlobalMouseDownMonitorSource& source) : source_(source) { ++source_.installed_; }
        ~Monitor() override
        {
            if (--source_.installed_ == 0) {
                source_.handler_ = nullptr;
            }
        }

    private:
        FakeGlobalMouseDownMonitorSource& source_;
    };

    bool available_ = true;
    int installed_ = 0;
    int installCount_ = 0;
    std::function<void()> handler_;
};

} // namespace vellomark
