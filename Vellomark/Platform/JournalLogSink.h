#pragma once

#include "Platform/LogSink.h"

#include <QString>

namespace vellomark {

// Writes each line to the systemd journal as its own entry: MESSAGE is the line,
// PRIORITY follows the level (info 6, error 3), SYSLOG_IDENTIFIER is the subsystem and
// VELLOMARK_CATEGORY the category, so `journalctl -t com.zevk.Vellomark` shows the
// application's lines. A line the journal refuses goes to standard error instead.
class JournalLogSink final : public LogSink {
public:
    void write(LogLevel level, const QString& subsystem, const QString& category,
               const QString& line) override;

    // True when a journal listens at `socketPath` (the system journal's socket by default).
    static bool isAvailable(const QString& socketPath = defaultSocketPath());
    static QString defaultSocketPath();
};

} // namespace vellomark
