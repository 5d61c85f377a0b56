/*
 * Takes over as the installed log sink and stores each entry under a mutex, handing readers
 * copies. Sinks that overlap must be destroyed in reverse order, because each puts back the one it
 * replaced.
 */
#include "support/MemoryLogSink.h"

namespace vellomark::test {

MemoryLogSink::MemoryLogSink() : previous_(LogSink::install(this))
{
}

MemoryLogSink::~MemoryLogSink()
{
    LogSink::install(previous_);
}

void MemoryLogSink::write(LogLevel level, const QString& subsystem, const QString& category,
                          const QString& line)
{
    std::lock_guard lock(mutex_);
    entries_.push_back({level, subsystem, category, line});
}

std::vector<MemoryLogSink::Entry> MemoryLogSink::entries() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

QStringList MemoryLogSink::lines() const
{
    std::lock_guard lock(mutex_);
    QStringList result;
    for (const Entry& entry : entries_) {
        result << entry.line;
    }
    return result;
}

bool MemoryLogSink::contains(const QString& text) const
{
    // lines() takes the mutex itself; holding it here as well would deadlock.
    const QStringList all = lines();
    return std::any_of(all.begin(), all.end(), [&](const QString& line) { return line.contains(text); });
}

void MemoryLogSink::clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
}

} // namespace vellomark::test
