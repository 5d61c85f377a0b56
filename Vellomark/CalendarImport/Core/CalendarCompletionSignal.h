#pragma once

#include "Core/Clock.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vellomark {

// Fires once when a callback-style operation of the calendar import has finished; it lets
// a coroutine wait for a completion handler or a clock.
class CalendarCompletionSignal : public QObject {
    Q_OBJECT
public:
    bool finished = false;

    // Marks the operation finished and wakes the waiter.
    void finish()
    {
        finished = true;
        emit completed();
    }

    // Starts `operation` with a completion handler and waits for the handler's value. The
    // handler may run at once or later, on any thread; its value reaches the waiter on the
    // waiter's thread, once (later calls are ignored).
    template <typename T> static QCoro::Task<T> await(std::function<void(std::function<void(T)>)> operation)
    {
        auto signal = std::make_shared<CalendarCompletionSignal>();
        auto value = std::make_shared<std::optional<T>>();
        operation([signal, value](T result) {
            QMetaObject::invokeMethod(
                signal.get(),
                [signal, value, result = std::move(result)]() mutable {
                    if (!signal->finished) {
                        *value = std::move(result);
                        signal->finish();
                    }
                },
                Qt::QueuedConnection);
        });
        if (!signal->finished) {
            co_await qCoro(signal.get(), &CalendarCompletionSignal::completed);
        }
        co_return std::move(**value);
    }

    // Waits `delay` on `clock`.
    static QCoro::Task<void> wait(Clock& clock, std::chrono::milliseconds delay)
    {
        auto signal = std::make_shared<CalendarCompletionSignal>();
        const auto timer = clock.schedule(delay, [signal] { signal->finish(); });
        if (!signal->finished) {
            co_await qCoro(signal.get(), &CalendarCompletionSignal::completed);
        }
    }

signals:
    void completed();
};

} // namespace vellomark
