#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace vellomark::test {

// A steady clock that stands still until the test moves it. One thread may read it while
// another moves it.
class FakeSteadyClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    TimePoint now() const { return TimePoint(std::chrono::steady_clock::duration(ticks_.load())); }
    void advance(std::chrono::steady_clock::duration by) { ticks_.fetch_add(by.count()); }
    // A reader of this clock, which must outlive it.
    std::function<TimePoint()> reader() const
    {
        return [this] { return now(); };
    }

private:
    std::atomic<std::chrono::steady_clock::rep> ticks_{0};
};

} // namespace vellomark::test
