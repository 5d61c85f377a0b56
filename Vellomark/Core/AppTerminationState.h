#pragma once

namespace vellomark {

// The process-wide "the application is quitting" flag: false at launch, set by the
// first step of every quit path and never cleared while the process runs. Read and
// written on the GUI thread only.
class AppTerminationState {
public:
    static bool isTerminating();
    static void markTerminating();

    // Clears the flag so that one test process can run several quit sequences.
    static void resetForTesting();
};

} // namespace vellomark
