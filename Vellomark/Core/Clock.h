#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace vellomark {

// A pending one-shot callback created by a Clock. Destroying the handle cancels it.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
};

// The source of "now" and of delayed callbacks. Everything that reads the current time
// or waits takes a Clock, so tests can move time by hand instead of sleeping.
class Clock {
public:
    virtual ~Clock() = default;

    // The current instant, in UTC.
    virtual QDateTime now() const = 0;

    // Runs `callback` once, on the calling thread's event loop, after `delay`.
    // The callback never runs after the returned handle is destroyed.
    [[nodiscard]] virtual std::unique_ptr<ClockTimer> schedule(std::chrono::milliseconds delay,
                                                               std::function<void()> callback) = 0;

    // The same for a callback that may run up to `tolerance` after `delay`, so the system
    // can group wake-ups. A clock that cannot use the leeway runs it on time.
    [[nodiscard]] virtual std::unique_ptr<ClockTimer>
    scheduleWithTolerance(std::chrono::milliseconds delay, std::chrono::milliseconds tolerance,
                          std::function<void()> callback)
    {
        static_cast<void>(tolerance);
        return schedule(delay, std::move(callback));
    }
};

// The wall clock, with Qt timers for delayed callbacks.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    std::unique_ptr<ClockTimer> schedule(std::chrono::milliseconds delay,
                                         std::function<void()> callback) override;
    // A coarse Qt timer (which may fire up to 5 % of the delay early or late) when the
    // tolerance allows that much, a precise one otherwise.
    std::unique_ptr<ClockTimer> scheduleWithTolerance(std::chrono::milliseconds delay,
                                                      std::chrono::milliseconds tolerance,
                                                      std::function<void()> callback) override;

    // One shared instance for code that has no clock injected.
    static SystemClock& shared();
};

} // namespace vellomark
