#pragma once

#include "Platform/LogSink.h"

#include <QStringList>

#include <mutex>
#include <vector>

namespace vellomark::test {

// Collects log lines in memory while it lives; installed on construction, the previous
// sink is restored on destruction.
class MemoryLogSink final : public LogSink {
public:
    struct Entry {
        LogLevel level;
        QString subsystem;
        QString category;
        QString line;
    };

    MemoryLogSink();
    ~MemoryLogSink() override;
    MemoryLogSink(const MemoryLogSink&) = delete;
    MemoryLogSink& operator=(const MemoryLogSink&) = delete;

    void write(LogLevel level, const QString& subsystem, const QString& category,
               const QString& line) override;

    std::vector<Entry> entries() const;
    QStringList lines() const;
    // True when some line contains `text`.
    bool contains(const QString& text) const;
    void clear();

private:
    LogSink* previous_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace vellomark::test
