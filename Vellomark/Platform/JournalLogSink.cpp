#include "Platform/JournalLogSink.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <systemd/sd-journal.h>

#include <QByteArray>

namespace vellomark {

void JournalLogSink::write(LogLevel level, const QString& subsystem, const QString& category,
                           const QString& line)
{
    // Each field is passed as its own vector entry, so nothing in the line is read as a
    // format string or as another field.
    const QByteArray fields[] = {
        "MESSAGE=" + line.toUtf8(),
        level == LogLevel::Error ? QByteArrayLiteral("PRIORITY=3") : QByteArrayLiteral("PRIORITY=6"),
        "SYSLOG_IDENTIFIER=" + subsystem.toUtf8(),
        "VELLOMARK_CATEGORY=" + category.toUtf8(),
    };
    iovec vectors[std::size(fields)];
    for (size_t i = 0; i < std::size(fields); ++i) {
        vectors[i].iov_base = const_cast<char*>(fields[i].constData());
        vectors[i].iov_len = static_cast<size_t>(fields[i].size());
    }
    if (sd_journal_sendv(vectors, static_cast<int>(std::size(fields))) < 0) {
        static StandardErrorLogSink fallback;
        fallback.write(level, subsystem, category, line);
    }
}

QString JournalLogSink::defaultSocketPath()
{
    return QStringLiteral("/run/systemd/journal/socket");
}

bool JournalLogSink::isAvailable(const QString& socketPath)
{
    struct stat info {};
    return ::stat(socketPath.toLocal8Bit().constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace vellomark
