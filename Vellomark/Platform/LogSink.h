#pragma once

#include <QString>

namespace vellomark {

enum class LogLevel { Info, Error };

// Where finished log lines go. The process has one current sink; the application uses
// the system log (the journal, or standard error), tests install a memory sink.
class LogSink {
public:
    virtual ~LogSink() = default;

    // One finished line. `subsystem` is the bundle identifier, `category` names the
    // component family ("privacy", "calendar-import"). Must be safe to call from any thread.
    virtual void write(LogLevel level, const QString& subsystem, const QString& category,
                       const QString& line) = 0;

    // The sink in use now. Never null: the system sink until another one is installed.
    static LogSink& current();

    // The system log: the systemd journal when one runs on this machine, standard error
    // otherwise. Chosen once, at first use.
    static LogSink& system();

    // Installs `sink` as the current sink (null restores the default) and returns the
    // previous one. The caller keeps ownership and must outlive its installation.
    static LogSink* install(LogSink* sink);
};

// Writes "<subsystem>[<category>] <level>: <line>" to standard error.
class StandardErrorLogSink final : public LogSink {
public:
    void write(LogLevel level, const QString& subsystem, const QString& category,
               const QString& line) override;
};

} // namespace vellomark
