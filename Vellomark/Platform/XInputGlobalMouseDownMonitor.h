#pragma once

#include "Platform/GlobalMouseDownMonitor.h"

namespace vellomark {

// The X11 mouse-down watch: selects XInput 2 raw button presses of every master pointer on
// the root window (which the server sends whatever window or grab the press goes to) and
// reads them through a native event filter on the application's connection.
class XInputGlobalMouseDownMonitorSource final : public GlobalMouseDownMonitorSource {
public:
    std::unique_ptr<GlobalMouseDownMonitor> install(std::function<void()> handler) override;
};

} // namespace vellomark
