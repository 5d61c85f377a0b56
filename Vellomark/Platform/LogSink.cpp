#include "Platform/LogSink.h"

#include "Platform/JournalLogSink.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace vellomark {

namespace {

LogSink& chooseSystemSink()
{
    if (JournalLogSink::isAvailable()) {
        static JournalLogSink journal;
        return journal;
    }
    static StandardErrorLogSink standardError;
    return standardError;
}

std::atomic<LogSink*> installedSink{nullptr};

} // namespace

LogSink& LogSink::current()
{
    LogSink* sink = installedSink.load(std::memory_order_acquire);
    return sink ? *sink : system();
}

LogSink& LogSink::system()
{
    static LogSink& sink = chooseSystemSink();
    return sink;
}

LogSink* LogSink::install(LogSink* sink)
{
    return installedSink.exchange(sink, std::memory_order_acq_rel);
}

void StandardErrorLogSink::write(LogLevel level, const QString& subsystem, const QString& category,
                                 const QString& line)
{
    static std::mutex mutex;
    const QByteArray text =
        QStringLiteral("%1[%2] %3: %4\n")
            .arg(subsystem, category,
                 level == LogLevel::Error ? QStringLiteral("error") : QStringLiteral("info"), line)
            .toUtf8();
    std::lock_guard lock(mutex);
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
}

} // namespace vellomark
