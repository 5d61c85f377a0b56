#pragma once

#include <QString>

#include <vector>

namespace vellomark {

// The moments of the application's start-up, in milliseconds since main() began: what the
// main window's first paint waited for. `--report-first-paint` prints them. Any thread may
// mark; marking costs a lock and a clock read.
class StartupTimeline {
public:
    struct Mark {
        QString name;
        double milliseconds = 0;
    };

    // Starts the clock; main() calls it first.
    static void start();
    static void mark(const QString& name);
    // In the order they were marked.
    static std::vector<Mark> marks();
};

} // namespace vellomark
