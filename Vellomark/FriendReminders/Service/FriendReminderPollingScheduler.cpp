#include "FriendReminders/Service/FriendReminderPollingScheduler.h"
#include "Core/DetachedTask.h"

#include <QPointer>

#include <coroutine>
#include <utility>

namespace vellomark {

// One run of the loop. The coroutine keeps it; once `ownerGone` is set the coroutine
// touches nothing but this.
struct FriendReminderPollingScheduler::Loop {
    bool cancelled = false;
    bool ownerGone = false;
    std::coroutine_handle<> waiter;
    std::unique_ptr<ClockTimer> timer;

    // Ends the current wait at once, if there is one.
    void wake()
    {
        timer.reset();
        if (auto handle = std::exchange(waiter, {})) {
            handle.resume();
        }
    }
};

// A wait on the clock that ends early when its loop is cancelled; after a cancellation
// it does not wait at all.
class FriendReminderPollingScheduler::Pause {
public:
    Pause(std::shared_ptr<Loop> loop, Clock& clock, std::chrono::milliseconds delay)
        : loop_(std::move(loop)), clock_(clock), delay_(delay)
    {
    }
    bool await_ready() const noexcept { return loop_->cancelled; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        loop_->waiter = waiter;
        std::weak_ptr<Loop> weak = loop_;
        loop_->timer = clock_.schedule(delay_, [weak] {
            if (auto loop = weak.lock()) {
                if (auto handle = std::exchange(loop->waiter, {})) {
                    handle.resume();
                }
            }
        });
    }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<Loop> loop_;
    Clock& clock_;
    std::chrono::milliseconds delay_;
};

FriendReminderPollingScheduler::FriendReminderPollingScheduler(FriendReminderStore& store,
                                                               PrivacyLogger logger, Clock& clock,
                                                               IsAuthenticated isAuthenticated,
                                                               HandleDelivery handleDelivery, QObject* parent)
    : QObject(parent), store_(store), logger_(std::move(logger)), clock_(clock),
      isAuthenticated_(std::move(isAuthenticated)), handleDelivery_(std::move(handleDelivery))
{
}

FriendReminderPollingScheduler::~FriendReminderPollingScheduler()
{
    // Every loop still suspended in a wait returns now, touching nothing of this object.
    for (const auto& weak : loops_) {
        if (auto loop = weak.lock()) {
            loop->ownerGone = true;
            loop->cancelled = true;
            loop->wake();
        }
    }
}

std::chrono::milliseconds FriendReminderPollingScheduler::waitAfter(int failures)
{
    std::chrono::milliseconds wait = kBaseInterval;
    for (int i = 0; i < failures && wait < kMaxInterval; ++i) {
        wait *= 2;
    }
    return std::min(wait, kMaxInterval);
}

void FriendReminderPollingScheduler::start()
{
    if (loop_) {
        return;
    }
    loop_ = std::make_shared<Loop>();
    std::erase_if(loops_, [](const std::weak_ptr<Loop>& loop) { return loop.expired(); });
    loops_.push_back(loop_);
    // The task goes on by itself after this handle is dropped; its frame keeps the loop state.
    startDetached(runLoop(loop_), "friend_polling_task_failed");
}

void FriendReminderPollingScheduler::stop()
{
    if (loop_) {
        cancel(loop_);
    }
    consecutiveFailures_ = 0;
}

void FriendReminderPollingScheduler::cancel(std::shared_ptr<Loop> loop)
{
    loop->cancelled = true;
    if (loop_ == loop) {
        loop_.reset();
    }
    // The wait ends on the next turn of the event loop, never inside the caller.
    loop->timer.reset();
    if (loop->waiter) {
        QMetaObject::invokeMethod(
            this, [loop] { loop->wake(); }, Qt::QueuedConnection);
    }
}

QCoro::Task<void> FriendReminderPollingScheduler::runLoop(std::shared_ptr<Loop> loop)
{
    while (true) {
        if (loop->cancelled) {
            co_return;
        }
        if (!isAuthenticated_ || !isAuthenticated_()) {
            cancel(loop);
            consecutiveFailures_ = 0;
            co_return;
        }
        auto poll = pollOnce(loop);
        const bool ok = co_await std::move(poll);
        if (loop->ownerGone) {
            co_return;
        }
        if (loop->cancelled) {
            co_return; // stopped while polling: the failures were forgotten
        }
        consecutiveFailures_ = ok ? 0 : std::min(consecutiveFailures_ + 1, kMaxCountedFailures);
        Pause wait(loop, clock_, waitAfter(consecutiveFailures_));
        co_await wait;
        if (loop->ownerGone) {
            co_return;
        }
    }
}

QCoro::Task<bool> FriendReminderPollingScheduler::pollOnce(std::shared_ptr<Loop> loop)
{
    if (!isAuthenticated_ || !isAuthenticated_()) {
        co_return false;
    }
    QPointer<FriendReminderStore> store(&store_);
    auto fetch = store_.pollDueDeliveries();
    const QList<FriendReminderRecord> due = co_await std::move(fetch);
    if (loop->ownerGone || !store) {
        co_return false;
    }
    if (store->pollingErrorMessage()) {
        co_return false;
    }
    for (const FriendReminderRecord& record : due) {
        if (!record.canShowFlightReminder()) {
            continue;
        }
        if (handleDelivery_) {
            auto handOver = handleDelivery_(record);
            co_await std::move(handOver);
            if (loop->ownerGone) {
                co_return false;
            }
        }
        Pause pause(loop, clock_, kCascadeDelay);
        co_await pause;
        if (loop->ownerGone) {
            co_return false;
        }
    }
    logger_.info(QStringLiteral("friend_reminder_due_poll_completed"),
                 {{QStringLiteral("delivery_count"), PrivacyLogValue::numeric(due.size())}});
    co_return true;
}

} // namespace vellomark
