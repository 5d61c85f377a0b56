/*
 * Holds the quit flag in a file-local variable without locking, so callers must share one thread.
 */
#include "Core/AppTerminationState.h"

namespace vellomark {

namespace {
bool terminating = false;
} // namespace

bool AppTerminationState::isTerminating()
{
    return terminating;
}

void AppTerminationState::markTerminating()
{
    terminating = true;
}

void AppTerminationState::resetForTesting()
{
    terminating = false;
}

} // namespace vellomark
