#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

namespace vellomark {

// Runs a short-lived program to read what it prints (an agent's "--version"), never longer
// than a time limit. Blocks the calling thread; never call it on the GUI thread.
class ProcessProbe {
public:
    struct Limits {
        // How long the program may run.
        std::chrono::milliseconds timeLimit{1000};
        // How long a program that overran has to end after SIGTERM before it gets SIGKILL.
        std::chrono::milliseconds terminationGrace{500};
        // Output beyond this many bytes is read and dropped.
        qsizetype maximumOutputBytes = 65536;
    };

    struct Result {
        enum class Outcome {
            // The program ended by itself; `exitStatus` holds its status.
            Exited,
            // A signal ended it before the time limit.
            Signalled,
            // It ran past the time limit and was ended (SIGTERM, then SIGKILL) and reaped.
            TimedOut,
            // It could not be started.
            FailedToStart,
        };
        Outcome outcome = Outcome::FailedToStart;
        int exitStatus = -1;
        // Standard output and standard error, interleaved as written.
        QByteArray output;
    };

    ProcessProbe() = delete;

    // Starts `program` (an absolute path; no search) with `arguments`, standard input from
    // /dev/null and standard output and error into one pipe, in a process group of its own
    // so that an overrun ends its children too. The program inherits the environment.
    static Result run(const QString& program, const QStringList& arguments, Limits limits);
    static Result run(const QString& program, const QStringList& arguments)
    {
        return run(program, arguments, Limits{});
    }
};

} // namespace vellomark
