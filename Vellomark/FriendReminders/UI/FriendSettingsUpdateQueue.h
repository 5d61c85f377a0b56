#pragma once

#include "FriendReminders/Service/FriendReminderModels.h"

#include <functional>
#include <memory>
#include <optional>

namespace vellomark {

class FriendReminderStore;

// Sends the receiving rules to the store one update after the other. Each change is made on
// the newest value not yet confirmed (the last one queued, else the store's), so two quick
// changes never undo each other. Updates already queued are still sent after this object
// is gone, as long as the store lives. GUI thread only.
class FriendSettingsUpdateQueue {
public:
    using Change = std::function<void(FriendReminderSettings&)>;

    explicit FriendSettingsUpdateQueue(FriendReminderStore& store);
    ~FriendSettingsUpdateQueue();

    void submit(const Change& change);
    // The newest value queued or in flight; nothing once every update has finished.
    std::optional<FriendReminderSettings> pendingSettings() const;

    // Shared with the sending task, which may outlive this object.
    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace vellomark
