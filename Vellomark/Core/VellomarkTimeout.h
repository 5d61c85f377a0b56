#pragma once

#include "Core/Clock.h"
#include "Core/VellomarkError.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace vellomark {

namespace detail {
// The time the operation gets: `seconds` rounded up to whole milliseconds, at least 1 ms
// (also for zero, negative and NaN), at most about 24 days.
std::chrono::milliseconds timeoutDelay(double seconds);
} // namespace detail

// Runs `operation` and gives its result, or throws VellomarkError::operationTimedOut
// with `message` when `seconds` pass first.
//
// The operation gets a stop token that is requested when the time is up (and when
// `callerStop` is requested); it should check the token after each co_await and finish
// early. The helper always waits for the operation's coroutine to finish before it
// returns or throws, so nothing the operation touches is used after the helper is done.
// An operation that ignores the token therefore holds the helper until it finishes, and
// only then does the caller see the time-out.
//
// Outcome: when the time ran out before the operation finished, the time-out error,
// whatever the operation then returned or threw; otherwise the operation's value or its
// own error, unchanged. A stop requested by the caller is only passed on to the
// operation, which decides what to return or throw.
//
// Runs on the calling thread, which needs an event loop; `clock` drives the time limit.
template <typename T>
QCoro::Task<T> withVellomarkTimeout(double seconds, QString message,
                                    std::function<QCoro::Task<T>(std::stop_token)> operation,
                                    std::stop_token callerStop, Clock& clock = SystemClock::shared())
{
    std::stop_source stop;
    bool timedOut = false;
    // Stop requests reach the operation from this thread's event loop, never from inside
    // the timer's callback or from the thread that stopped the caller; calls still queued
    // when the helper ends are dropped with this object.
    QObject stopContext;
    const auto requestStop = [&stop, &stopContext] {
        QMetaObject::invokeMethod(
            &stopContext, [&stop] { stop.request_stop(); }, Qt::QueuedConnection);
    };
    auto timer = clock.schedule(detail::timeoutDelay(seconds), [&timedOut, &requestStop] {
        timedOut = true;
        requestStop();
    });
    // Declared after stopContext so that it is unregistered (waiting for a callback that
    // runs on another thread) before the context goes away.
    std::stop_callback forwardCallerStop(callerStop, requestStop);

    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    try {
        if constexpr (std::is_void_v<T>) {
            co_await operation(stop.get_token());
        } else {
            value.emplace(co_await operation(stop.get_token()));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    timer.reset();

    if (timedOut) {
        throw VellomarkError::operationTimedOut(message);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*value);
    }
}

template <typename T>
QCoro::Task<T> withVellomarkTimeout(double seconds, QString message,
                                    std::function<QCoro::Task<T>(std::stop_token)> operation,
                                    Clock& clock = SystemClock::shared())
{
    return withVellomarkTimeout<T>(seconds, std::move(message), std::move(operation), std::stop_token{},
                                   clock);
}

} // namespace vellomark
