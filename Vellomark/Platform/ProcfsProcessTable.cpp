#include "Platform/ProcfsProcessTable.h"

#include <QList>

#include <cerrno>
#include <charconv>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace vellomark {

namespace {

// Counted from field 3 (state), the first after the command name: field 22 (starttime) is
// at 19.
constexpr qsizetype kStartTimeAfterName = 19;

enum class ReadResult { Read, Missing, Failed };

// The whole (small) file at `path`.
ReadResult readSmallFile(const QByteArray& path, QByteArray& text)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT || errno == ESRCH ? ReadResult::Missing : ReadResult::Failed;
    }
    char buffer[1024];
    text.clear();
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, count);
            if (text.size() > 65536) {
                break;
            }
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A process that ends while its entry is open reads as an error (ESRCH).
        const bool gone = count < 0 && errno == ESRCH;
        ::close(fd);
        return count == 0 ? ReadResult::Read : (gone ? ReadResult::Missing : ReadResult::Failed);
    }
    ::close(fd);
    return ReadResult::Failed;
}

} // namespace

std::shared_ptr<const ProcessTable> ProcessTable::system()
{
    static const auto table = std::make_shared<const ProcfsProcessTable>();
    return table;
}

ProcfsProcessTable::ProcfsProcessTable(QByteArray procRoot) : procRoot_(std::move(procRoot))
{
}

std::optional<ProcfsProcessTable::StatFields> ProcfsProcessTable::parseStat(const QByteArray& text)
{
    const qsizetype nameEnd = text.lastIndexOf(')');
    if (nameEnd < 0) {
        return std::nullopt;
    }
    const QList<QByteArray> fields = text.mid(nameEnd + 1).trimmed().split(' ');
    if (fields.size() <= kStartTimeAfterName || fields[0].size() != 1) {
        return std::nullopt;
    }
    const QByteArray& start = fields[kStartTimeAfterName];
    StatFields parsed;
    parsed.state = fields[0][0];
    const auto [end, error] =
        std::from_chars(start.constData(), start.constData() + start.size(), parsed.startTime);
    if (error != std::errc() || end != start.constData() + start.size() || start.isEmpty()) {
        return std::nullopt;
    }
    return parsed;
}

ProcessTable::Entry ProcfsProcessTable::entry(qint32 processID) const
{
    if (processID < 1) {
        return {};
    }
    QByteArray text;
    const ReadResult result = readSmallFile(procRoot_ + '/' + QByteArray::number(processID) + "/stat", text);
    if (result == ReadResult::Failed) {
        return {};
    }
    if (result == ReadResult::Missing) {
        // Only a table that shows this very process can say another one is missing.
        QByteArray self;
        const bool tableAnswers = readSmallFile(procRoot_ + '/' + QByteArray::number(::getpid()) + "/stat",
                                                self) == ReadResult::Read;
        return tableAnswers ? Entry{Entry::Status::Gone, 0} : Entry{};
    }
    const auto fields = parseStat(text);
    if (!fields) {
        return {};
    }
    // A zombie (or a process being torn down) has ended; only its entry is left.
    if (fields->state == 'Z' || fields->state == 'X' || fields->state == 'x') {
        return {Entry::Status::Gone, 0};
    }
    return {Entry::Status::Running, fields->startTime};
}

} // namespace vellomark
