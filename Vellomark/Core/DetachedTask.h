#pragma once

#include "Core/PrivacyLogger.h"

#include <QCoroTask>

#include <type_traits>
#include <utility>

namespace vellomark {

namespace detail {
void startDetachedTask(QCoro::Task<> task, const char* eventName, PrivacyLogger logger);

template <typename T> QCoro::Task<> withoutValue(QCoro::Task<T> task)
{
    static_cast<void>(co_await std::move(task));
}
} // namespace detail

// Starts `task` and leaves it running on its own: the one way the application lets a
// coroutine go without awaiting it (its value, if any, is dropped). What escapes the task is
// not lost: it is logged as the error event `eventName` with the failure's kind
// (errorKindMetadata), never its text.
template <typename T>
void startDetached(QCoro::Task<T> task, const char* eventName, PrivacyLogger logger = {})
{
    if constexpr (std::is_void_v<T>) {
        detail::startDetachedTask(std::move(task), eventName, std::move(logger));
    } else {
        detail::startDetachedTask(detail::withoutValue(std::move(task)), eventName, std::move(logger));
    }
}

} // namespace vellomark
