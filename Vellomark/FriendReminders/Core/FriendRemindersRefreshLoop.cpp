#include "FriendReminders/Core/FriendRemindersRefreshLoop.h"

#include "Core/DetachedTask.h"
#include "FriendReminders/Service/FriendReminderStore.h"

#include <QCoreApplication>
#include <QPointer>

#include <coroutine>

namespace vellomark {

struct FriendRemindersRefreshLoop::Run {
    QPointer<FriendReminderStore> store;
    Clock* clock = nullptr;
    std::function<void()> onPass;
    bool stopped = false;
    std::coroutine_handle<> waiter;
    std::unique_ptr<ClockTimer> timer;

    void wake()
    {
        timer.reset();
        if (auto handle = std::exchange(waiter, {})) {
            handle.resume();
        }
    }
};

namespace {

using Run = FriendRemindersRefreshLoop::Run;

// Suspends until the interval has passed or the loop is stopped.
class Pause {
public:
    explicit Pause(std::shared_ptr<Run> run) : run_(std::move(run)) {}
    bool await_ready() const noexcept { return run_->stopped; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        run_->waiter = waiter;
        std::weak_ptr<Run> weak = run_;
        run_->timer = run_->clock->schedule(FriendRemindersRefreshLoop::kInterval, [weak] {
            if (auto run = weak.lock()) {
                run->wake();
            }
        });
    }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<Run> run_;
};

QCoro::Task<void> refreshWhileVisible(std::shared_ptr<Run> run)
{
    auto first = run->store->refreshAll();
    co_await std::move(first);
    while (!run->stopped && run->store) {
        if (run->onPass) {
            run->onPass();
        }
        if (run->stopped) {
            co_return;
        }
        Pause pause(run);
        co_await pause;
        if (run->stopped || !run->store) {
            co_return;
        }
        auto pairing = run->store->refreshPairingState();
        co_await std::move(pairing);
        if (run->stopped || !run->store) {
            co_return;
        }
        auto records = run->store->refreshReminderRecords(FriendRemindersRefreshLoop::kRecordLimit);
        co_await std::move(records);
    }
}

} // namespace

FriendRemindersRefreshLoop::FriendRemindersRefreshLoop(FriendReminderStore& store, Clock& clock,
                                                       std::function<void()> onPass, QObject* parent)
    : QObject(parent), store_(store), clock_(clock), onPass_(std::move(onPass))
{
}

FriendRemindersRefreshLoop::~FriendRemindersRefreshLoop()
{
    stop();
    // The queued wake may never be delivered once the page is gone (the application may be
    // ending), and a task left waiting would never end. A stopped task only returns, so it is
    // safe to let it end here.
    if (const std::shared_ptr<Run> run = stoppedRun_.lock()) {
        run->wake();
    }
}

void FriendRemindersRefreshLoop::start()
{
    if (run_) {
        return;
    }
    run_ = std::make_shared<Run>();
    run_->store = &store_;
    run_->clock = &clock_;
    run_->onPass = onPass_;
    // The task goes on by itself after this handle is dropped; its frame keeps the run.
    startDetached(refreshWhileVisible(run_), "friend_refresh_loop_task_failed");
}

void FriendRemindersRefreshLoop::stop()
{
    if (!run_) {
        return;
    }
    std::shared_ptr<Run> run = std::exchange(run_, {});
    stoppedRun_ = run;
    run->stopped = true;
    run->onPass = nullptr;
    run->timer.reset();
    // A waiting task returns on the next turn of the event loop, never inside the caller.
    if (run->waiter) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [run] { run->wake(); }, Qt::QueuedConnection);
    }
}

} // namespace vellomark
