/*
 * Implements the system clock with one QTimer per scheduled callback. The returned handle owns
 * that timer, so destroying it cancels the callback, and the calling thread needs a running event
 * loop.
 */
#include "Core/Clock.h"

#include <QTimer>

namespace vellomark {

namespace {

class QtClockTimer final : public ClockTimer {
public:
    QtClockTimer(std::chrono::milliseconds delay, std::function<void()> callback,
                 Qt::TimerType type = Qt::PreciseTimer)
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(type);
        // The connection needs no receiver object: it ends with timer_, which the handle owns.
        QObject::connect(&timer_, &QTimer::timeout, [callback = std::move(callback)] { callback(); });
        timer_.start(delay);
    }

private:
    QTimer timer_;
};

} // namespace

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::unique_ptr<ClockTimer> SystemClock::schedule(std::chrono::milliseconds delay,
                                                  std::function<void()> callback)
{
    return std::make_unique<QtClockTimer>(delay, std::move(callback));
}

std::unique_ptr<ClockTimer> SystemClock::scheduleWithTolerance(std::chrono::milliseconds delay,
                                                               std::chrono::milliseconds tolerance,
                                                               std::function<void()> callback)
{
    // Coarse timers may be off by 5 %, one twentieth of the delay. For 1000 ms, a tolerance of 50
    // passes (50 * 20 = 1000), while 49 gives 980 and a precise timer.
    const bool coarseFits = tolerance.count() * 20 >= delay.count();
    return std::make_unique<QtClockTimer>(delay, std::move(callback),
                                          coarseFits ? Qt::CoarseTimer : Qt::PreciseTimer);
}

SystemClock& SystemClock::shared()
{
    static SystemClock clock;
    return clock;
}

} // namespace vellomark
