/*
 * Turns submitted changes into a chain of store updates run by one detached coroutine. submit()
 * appends to the shared queue and starts the coroutine if none is sending; sendQueued() takes
 * changes from the front and awaits each update before the next. The coroutine holds the state by
 * shared pointer and the store weakly, so it outlives the queue object but stops once the store is
 * gone.
 */
#include "FriendReminders/Core/FriendSettingsUpdateQueue.h"

#include "Core/DetachedTask.h"
#include "FriendReminders/Service/FriendReminderStore.h"

#include <QPointer>

#include <deque>

namespace vellomark {

struct FriendSettingsUpdateQueue::State {
    QPointer<FriendReminderStore> store;
    std::deque<FriendSettingsUpdateQueue::Change> queued;
    // The rules of the update being sent.
    std::optional<FriendReminderSettings> inFlight;
    bool sending = false;
};

namespace {

QCoro::Task<void> sendQueued(std::shared_ptr<FriendSettingsUpdateQueue::State> state);

} // namespace

FriendSettingsUpdateQueue::FriendSettingsUpdateQueue(FriendReminderStore& store)
    : state_(std::make_shared<State>())
{
    state_->store = &store;
}

FriendSettingsUpdateQueue::~FriendSettingsUpdateQueue() = default;

void FriendSettingsUpdateQueue::submit(const Change& change)
{
    if (!state_->store) {
        return;
    }
    state_->queued.push_back(change);
    if (!state_->sending) {
        // Runs on by itself; its frame keeps the state.
        startDetached(sendQueued(state_), "friend_settings_update_task_failed");
    }
}

std::optional<FriendReminderSettings> FriendSettingsUpdateQueue::pendingSettings() const
{
    if (!state_->inFlight && state_->queued.empty()) {
        return std::nullopt;
    }
    // With a stored daily limit of 10, an update to 20 in flight and a queued change that clears
    // pairedOnly, the result has 20 and pairedOnly false.
    FriendReminderSettings pending = state_->inFlight.value_or(
        state_->store ? state_->store->settings() : FriendReminderSettings::defaults());
    for (const Change& change : state_->queued) {
        change(pending);
    }
    return pending;
}

namespace {

QCoro::Task<void> sendQueued(std::shared_ptr<FriendSettingsUpdateQueue::State> state)
{
    // Set before the first co_await, so a submit() made during an update appends to the queue and
    // starts no second sender.
    state->sending = true;
    while (!state->queued.empty() && state->store) {
        // On the store's rules as they are now: a failed update left them as they were.
        FriendReminderSettings next = state->store->settings();
        state->queued.front()(next);
        state->queued.pop_front();
        state->inFlight = next;
        auto update = state->store->updateSettings(std::move(next));
        co_await std::move(update);
        state->inFlight.reset();
    }
    // Changes are left here when the store went away; dropping them lets pendingSettings() return
    // nothing.
    state->queued.clear();
    state->inFlight.reset();
    state->sending = false;
}

} // namespace

} // namespace vellomark
