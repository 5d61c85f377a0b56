#pragma once

#include "Core/Clock.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vellomark {

// Fires once when a callback-style operation of the calendar import has finished; it lets
// a coroutine wait for a completion handler or a clock. A wait belongs to its owner's
// Waits: the quit stops them, which ends every wait still pending at once, without a value,
// so nothing is left waiting for a completion that the quit cut off (a read in flight whose
// answer would come after the event loop ended).
class CalendarCompletionSignal : public QObject {
    Q_OBJECT
public:
    // The waits of one owner.
    class Waits {
    public:
        Waits() = default;
        Waits(const Waits&) = delete;
        Waits& operator=(const Waits&) = delete;
        ~Waits() { stop(); }

        bool stopped() const { return stopped_; }
        // Ends every pending wait now, on the caller's thread, without a value; later waits
        // end at once without starting anything.
        void stop()
        {
            stopped_ = true;
            const auto pending = std::exchange(pending_, {});
            for (const auto& weak : pending) {
                if (const auto signal = weak.lock()) {
                    signal->finish();
                }
            }
        }

    private:
        friend class CalendarCompletionSignal;
        void add(const std::shared_ptr<CalendarCompletionSignal>& signal)
        {
            std::erase_if(pending_, [](const auto& weak) { return weak.expired(); });
            pending_.push_back(signal);
        }

        bool stopped_ = false;
        std::vector<std::weak_ptr<CalendarCompletionSignal>> pending_;
    };

    bool finished = false;

    // Marks the operation finished and resumes the waiter, once.
    void finish()
    {
        if (finished) {
            return;
        }
        finished = true;
        if (const auto waiter = std::exchange(waiter_, {})) {
            waiter.resume();
        }
    }

    // Starts `operation` with a completion handler and waits for the handler's value. The
    // handler may run at once or later, on any thread; its value reaches the waiter on the
    // waiter's thread, once (later calls are ignored). Nothing when `waits` were stopped
    // first.
    template <typename T>
    static QCoro::Task<std::optional<T>> await(Waits& waits,
                                               std::function<void(std::function<void(T)>)> operation)
    {
        if (waits.stopped()) {
            co_return std::nullopt;
        }
        auto signal = std::make_shared<CalendarCompletionSignal>();
        waits.add(signal);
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
        Finished finished{signal}; // named: g++ 12 may destroy a co_await's temporaries twice
        co_await finished;
        co_return std::move(*value);
    }

    // Waits `delay` on `clock`. False when `waits` were stopped first or meanwhile.
    static QCoro::Task<bool> wait(Waits& waits, Clock& clock, std::chrono::milliseconds delay)
    {
        if (waits.stopped()) {
            co_return false;
        }
        auto signal = std::make_shared<CalendarCompletionSignal>();
        waits.add(signal);
        auto elapsed = std::make_shared<bool>(false);
        // The waiter goes on at the next turn of the event loop, never inside the clock's
        // callback (which the waiter's end would destroy).
        const auto timer = clock.schedule(delay, [signal, elapsed] {
            QMetaObject::invokeMethod(
                signal.get(),
                [signal, elapsed] {
                    if (!signal->finished) {
                        *elapsed = true;
                        signal->finish();
                    }
                },
                Qt::QueuedConnection);
        });
        Finished finished{signal};
        co_await finished;
        co_return *elapsed;
    }

private:
    // Suspends until the signal is finished.
    struct Finished {
        std::shared_ptr<CalendarCompletionSignal> signal;
        bool await_ready() const noexcept { return signal->finished; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { signal->waiter_ = waiter; }
        void await_resume() const noexcept {}
    };

    std::coroutine_handle<> waiter_;
};

} // namespace vellomark
