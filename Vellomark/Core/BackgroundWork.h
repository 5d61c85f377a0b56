#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace vellomark {

// Runs blocking `work` (a keychain read, a file read, a recognition) on the shared thread
// pool and returns a future of its result that a coroutine can await on the GUI thread.
// An exception thrown by `work` is stored in the future and rethrown where its result is
// read. The one way the application moves blocking work off the GUI thread.
template <typename Work> QFuture<std::invoke_result_t<Work>> runInBackground(Work work)
{
    using Result = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
            } else {
                promise->addResult(work());
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace vellomark
