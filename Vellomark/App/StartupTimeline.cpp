/*
 * Records named moments against one process-wide clock. A single mutex guards both the clock and
 * the list, so start, mark and marks may be called from different threads.
 */
#include "App/StartupTimeline.h"

#include <QElapsedTimer>

#include <mutex>

namespace vellomark {

namespace {

struct Timeline {
    std::mutex mutex;
    QElapsedTimer clock;
    std::vector<StartupTimeline::Mark> marks;
};

Timeline& timeline()
{
    // Created on first use, which C++ makes safe even when several threads arrive together.
    static Timeline shared;
    return shared;
}

} // namespace

void StartupTimeline::start()
{
    Timeline& shared = timeline();
    std::lock_guard lock(shared.mutex);
    shared.clock.start();
    shared.marks.clear();
}

void StartupTimeline::mark(const QString& name)
{
    Timeline& shared = timeline();
    std::lock_guard lock(shared.mutex);
    // The clock is invalid until start has run, so earlier marks are dropped.
    if (shared.clock.isValid()) {
        // Converts nanoseconds to milliseconds: 2,500,000 becomes 2.5. Reading the clock under the
        // lock keeps the list in time order.
        shared.marks.push_back({name, static_cast<double>(shared.clock.nsecsElapsed()) / 1e6});
    }
}

std::vector<StartupTimeline::Mark> StartupTimeline::marks()
{
    Timeline& shared = timeline();
    std::lock_guard lock(shared.mutex);
    return shared.marks;
}

} // namespace vellomark
