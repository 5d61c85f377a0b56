/*
 * Keeps a time that moves only through setNow and advance, and runs scheduled callbacks inside
 * advance, earliest first. schedule queues an entry and returns a timer tied to its cancelled
 * flag; destroying that timer cancels the callback, so the caller must keep it.
 */
#include "support/FakeClock.h"

#include <algorithm>

namespace vellomark::test {

struct FakeClock::Pending {
    QDateTime due;
    quint64 sequence = 0;
    std::function<void()> callback;
    bool cancelled = false;
};

namespace {

class FakeClockTimer final : public ClockTimer {
public:
    explicit FakeClockTimer(std::weak_ptr<void> pending, bool* cancelledFlag)
        : pending_(std::move(pending)), cancelled_(cancelledFlag)
    {
    }
    ~FakeClockTimer() override
    {
        // The flag lives inside the entry, so the raw pointer may be used only while the entry
        // still exists.
        if (auto alive = pending_.lock()) {
            *cancelled_ = true;
        }
    }

private:
    std::weak_ptr<void> pending_;
    bool* cancelled_;
};

} // namespace

FakeClock::FakeClock(QDateTime start) : now_(start.toUTC())
{
}

QDateTime FakeClock::now() const
{
    return now_;
}

std::unique_ptr<ClockTimer> FakeClock::schedule(std::chrono::milliseconds delay,
                                                std::function<void()> callback)
{
    auto pending = std::make_shared<Pending>();
    // A negative delay is due at once, but still waits for advance.
    pending->due = now_.addMSecs(std::max<qint64>(0, delay.count()));
    pending->sequence = sequence_++;
    pending->callback = std::move(callback);
    pending_.push_back(pending);
    return std::make_unique<FakeClockTimer>(pending, &pending->cancelled);
}

void FakeClock::setNow(const QDateTime& now)
{
    now_ = now.toUTC();
}

void FakeClock::advance(std::chrono::milliseconds by)
{
    const QDateTime target = now_.addMSecs(by.count());
    for (;;) {
        // Repeated each round, since a callback may cancel or add entries.
        std::erase_if(pending_, [](const auto& pending) { return pending->cancelled; });
        auto next = std::min_element(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
            return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
        });
        if (next == pending_.end() || (*next)->due > target) {
            break;
        }
        std::shared_ptr<Pending> due = *next;
        // Taken off the list first, because the callback may schedule more.
        pending_.erase(next);
        // After setNow has jumped ahead an entry can be overdue; time must not step back to it.
        now_ = std::max(now_, due->due);
        due->callback();
    }
    now_ = target;
}

int FakeClock::pendingCount() const
{
    // Cancelled entries stay queued until the next advance, so they are left out here.
    return static_cast<int>(std::count_if(pending_.begin(), pending_.end(),
                                          [](const auto& pending) { return !pending->cancelled; }));
}

} // namespace vellomark::test
