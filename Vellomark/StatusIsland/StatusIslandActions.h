#pragma once

#include <QUuid>

#include <functional>

namespace vellomark {

// What the island's controls ask for. The controller fills them in.
struct StatusIslandActions {
    std::function<void()> onOpenToday;
    std::function<void()> onStartCapture;
    std::function<void(const QUuid& taskID)> onComplete;
    std::function<void(const QUuid& taskID)> onSnooze;
};

} // namespace vellomark
