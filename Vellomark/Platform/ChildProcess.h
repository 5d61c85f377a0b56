#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace vellomark {

// A program this process starts and owns: the one way the application starts a child.
// The child starts clean (no blocked signal, every signal at its default action, only the
// descriptors handed to it open; its standard input, output and error are /dev/null unless
// given, never this process's own) and is reaped as soon as it ends, whether anybody waits
// for it or not: an idle child that dies leaves no zombie. Every wait has a deadline.
// Thread-safe.
class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    // How long the end of a child killed with SIGKILL is waited for before it is left to
    // the reaping in the background.
    static constexpr std::chrono::milliseconds kReapLimit{1000};

    struct Options {
        // An absolute path: no search.
        QString program;
        QStringList arguments;
        // Descriptors of this process that the child gets, each as {ours, its number}.
        // Their numbers above 2 are 3, 4, ... without a gap. Every other descriptor is
        // closed in the child, and those of 0, 1 and 2 that are not given are /dev/null.
        std::vector<std::pair<int, int>> descriptors;
        // In a process group of its own, so that a signal reaches the children it starts.
        bool ownProcessGroup = false;
    };

    // Nothing, with the system's error number in `error`, when the program cannot start.
    static std::unique_ptr<ChildProcess> start(const Options& options, int* error = nullptr);

    // Kills a child that still runs and reaps it (see kReapLimit).
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const;
    // Sends `signal` to the child, or to its group when it has one of its own (the group
    // may outlive the child). Nothing once the child was reaped and has no group.
    void signal(int signal);
    // Whether the child has ended; one that has is reaped now.
    bool hasEnded();
    // Waits until the child has ended and was reaped, or until `deadline`; true once it was.
    bool waitForExit(Clock::time_point deadline);
    // SIGKILL, then the wait for its end until `deadline`.
    bool kill(Clock::time_point deadline);
    // The wait status (see waitpid) once the child was reaped.
    std::optional<int> status() const;

    // What the background reaping shares with the owner.
    struct State;

private:
    explicit ChildProcess(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

} // namespace vellomark
