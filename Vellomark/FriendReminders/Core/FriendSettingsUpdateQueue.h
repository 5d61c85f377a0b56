#pragma once

#include "FriendReminders/Service/FriendReminderModels.h"

#include <functional>
#include <memory>
#include <optional>

namespace vellomark {

class FriendReminderStore;

// Sends the receiving rules to the store one update after the other. A queued change is
// applied when its turn comes, to the rules the store holds then: two quick changes never
// undo each other, and a change whose update failed is not sent again with the next one.
// pendingSettings() shows every change not yet confirmed on top of the update in flight.
// Updates already queued are still sent after this object is gone, as long as the store
// lives. GUI thread only.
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
