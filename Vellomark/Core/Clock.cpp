#include "Core/Clock.h"

#include <QTimer>

namespace vellomark {

namespace {

class QtClockTimer final : public ClockTimer {
public:
    QtClockTimer(std::chrono::milliseconds delay, std::function<void()> callback)
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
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

SystemClock& SystemClock::shared()
{
    static SystemClock clock;
    return clock;
}

} // namespace vellomark
