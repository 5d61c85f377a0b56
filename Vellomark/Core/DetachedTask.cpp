#include "Core/DetachedTask.h"

#include "Core/ErrorTypeName.h"

#include <utility>

namespace vellomark {

namespace {

QCoro::Task<> watch(QCoro::Task<> task, QString eventName, PrivacyLogger logger)
{
    try {
        co_await std::move(task);
    } catch (...) {
        logger.error(eventName, errorKindMetadata(std::current_exception()));
    }
}

} // namespace

void detail::startDetachedTask(QCoro::Task<> task, const char* eventName, PrivacyLogger logger)
{
    // The watcher catches everything, so nothing is left in the task nobody awaits.
    auto watcher = watch(std::move(task), QString::fromLatin1(eventName), std::move(logger));
    static_cast<void>(watcher);
}

} // namespace vellomark
