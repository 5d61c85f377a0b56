#pragma once

#include "Core/AppCopy.h"
#include "Core/Clock.h"
#include "MainWindow/Core/DiagnosticsReport.h"

namespace vellomark {

class LocalSettingsStore;
class TaskStore;

// Builds the diagnostics report from the stores as they are now; keeps nothing between
// reports and changes nothing.
class DiagnosticsReporter {
public:
    explicit DiagnosticsReporter(const Clock& clock = SystemClock::shared()) : clock_(&clock) {}

    // Eight items, in this order: open, done and deleted task counts, capture, flight
    // reminders, status island, privacy logging and local schema; texts in `copy`'s language.
    DiagnosticsReport makeReport(const TaskStore& taskStore, const LocalSettingsStore& settingsStore,
                                 const AppCopy& copy) const;

private:
    const Clock* clock_;
};

} // namespace vellomark
