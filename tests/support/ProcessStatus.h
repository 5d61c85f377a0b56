#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <optional>
#include <unistd.h>

namespace vellomark::test {

// Figures of a running process from /proc: nothing once it is gone.
struct ProcessStatus {
    // The state letter ('R', 'S', 'Z' for a process that ended but was not reaped, ...).
    char state = '?';
    // User and system time so far.
    double cpuSeconds = 0;

    static std::optional<ProcessStatus> of(qint64 pid)
    {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        const QByteArray text = file.readAll();
        // The fields after the command name, from the state on; utime and stime are the 12th and 13th.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13 || fields[0].isEmpty()) {
            return std::nullopt;
        }
        const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
        return ProcessStatus{fields[0][0], (fields[11].toDouble() + fields[12].toDouble()) / ticks};
    }
};

// The resident memory of process `pid` in megabytes, or nothing once it is gone.
inline std::optional<double> residentMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return std::nullopt;
}

} // namespace vellomark::test
