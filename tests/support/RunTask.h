#pragma once

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <utility>

namespace vellomark::test {

// Runs `task` to its end in a nested event loop and gives its result, or throws what it
// threw. (QCoro::waitFor never returns when the task throws.)
template <typename T> T runTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr failure;
    bool finished = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        loop.quit();
    };
    QCoro::Task<> running = runner();
    if (!finished) {
        loop.exec();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return std::move(*result);
}

} // namespace vellomark::test
