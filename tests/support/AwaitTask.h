#pragma once

#include "support/TestEnvironment.h"

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vellomark::test {

namespace detail {

template <typename T> struct AwaitedOutcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<> collectOutcome(QCoro::Task<T>& task, std::shared_ptr<AwaitedOutcome<T>> outcome)
{
    try {
        outcome->value.emplace(co_await task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

} // namespace detail

// Runs the event loop until `task` has finished and returns its value or rethrows its
// error. (QCoro's own waitFor never returns when the task throws.) Throws
// std::runtime_error when the task has not finished within `timeoutMs`.
template <typename T> T awaitTask(QCoro::Task<T>& task, int timeoutMs = 30000)
{
    auto outcome = std::make_shared<detail::AwaitedOutcome<T>>();
    auto collector = detail::collectOutcome(task, outcome);
    if (!waitUntil([&] { return outcome->done; }, timeoutMs)) {
        throw std::runtime_error("the task did not finish in time");
    }
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    return std::move(*outcome->value);
}

} // namespace vellomark::test
