#include "Platform/DesktopApplications.h"

#include "Platform/PlainFile.h"

#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTextStream>

#include <unistd.h>

namespace vellomark {

std::optional<QString> findDesktopEntry(const QString& desktopId)
{
    if (desktopId.isEmpty() || desktopId.contains(QLatin1Char('/')) ||
        desktopId.startsWith(QLatin1Char('.'))) {
        return std::nullopt;
    }
    const QString path =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId + QStringLiteral(".desktop"));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

QString desktopEntryIcon(const QString& desktopEntryPath)
{
    // Opened without waiting: a FIFO in the entry's place is no desktop entry.
    const int fd = PlainFile::openForReading(desktopEntryPath);
    if (fd < 0) {
        return {};
    }
    const auto closeDescriptor = qScopeGuard([fd] { ::close(fd); });
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Text, QFileDevice::DontCloseHandle)) {
        return {};
    }
    QTextStream stream(&file);
    bool inEntryGroup = false;
    // Desktop entries are small; a file far larger than any real one is not read to its end.
    for (int lineNumber = 0; lineNumber < 4096 && !stream.atEnd(); ++lineNumber) {
        const QString line = stream.readLine(4096).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntryGroup = line == QLatin1String("[Desktop Entry]");
        } else if (inEntryGroup && line.startsWith(QLatin1String("Icon"))) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals > 0 && line.left(equals).trimmed() == QLatin1String("Icon")) {
                return line.mid(equals + 1).trimmed();
            }
        }
    }
    return {};
}

} // namespace vellomark
