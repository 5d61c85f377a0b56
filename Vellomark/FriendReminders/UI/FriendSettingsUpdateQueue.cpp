/*
 * Queues complete settings values and has one coroutine send them in order. The object and the
 * coroutine share a State, through which submit() adds work to a loop that is already running.
 */
#include "FriendReminders/UI/FriendSettingsUpdateQueue.h"

#include "FriendReminders/Service/FriendReminderStore.h"

#include <QPointer>

#include <deque>

namespace vellomark {

struct FriendSettingsUpdateQueue::State {
    // Becomes null when the store is destroyed, which submit() and the sending loop both test.
    QPointer<FriendReminderStore> store;
    std::deque<FriendReminderSettings> queued;
    std::optional<FriendReminderSettings> newest;
    // Keeps submit() from starting a second loop, which would let two updates overlap.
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
    FriendReminderSettings next = state_->newest.value_or(state_->store->settings());
    change(next);
    state_->newest = next;
    state_->queued.push_back(next);
    if (!state_->sending) {
        // Runs on by itself; its frame keeps the state.
        QCoro::Task<void> running = sendQueued(state_);
        static_cast<void>(running);
    }
}

std::optional<FriendReminderSettings> FriendSettingsUpdateQueue::pendingSettings() const
{
    return state_->newest;
}

namespace {

QCoro::Task<void> sendQueued(std::shared_ptr<FriendSettingsUpdateQueue::State> state)
{
    state->sending = true;
    while (!state->queued.empty() && state->store) {
        // Taken out before the await, because submit() may add to the queue while this coroutine
        // is suspended.
        FriendReminderSettings next = state->queued.front();
        state->queued.pop_front();
        auto update = state->store->updateSettings(std::move(next));
        co_await std::move(update);
    }
    // Only has work when the store went away with updates left. Nothing suspends between the
    // loop's last test and the end, so no GUI thread submit() can slip in and be lost.
    state->queued.clear();
    state->newest.reset();
    state->sending = false;
}

} // namespace

} // namespace vellomark
