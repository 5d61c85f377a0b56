/*
 * Sorts the recent history into done and deleted tasks, adds the open count, and words the age of
 * a time.
 */
#include "MainWindow/Core/HistoryListing.h"

#include "Core/TaskStore.h"

#include <array>

namespace vellomark {

HistoryListing HistoryListing::of(const TaskStore& taskStore, const QDateTime& now)
{
    HistoryListing listing;
    for (const TodoTask& task : taskStore.recentHistoryTasks()) {
        // Deletion is tested first, so a done task that was deleted appears only under deleted. A
        // task that is neither deleted nor done is left out.
        if (task.deletedAt.has_value()) {
            listing.deleted.append(task);
        } else if (task.status == TodoTaskStatus::Done) {
            listing.done.append(task);
        }
    }
    listing.openCount = static_cast<int>(taskStore.activeTasks(now).size());
    return listing;
}

QString relativeElapsedText(const QDateTime& since, const QDateTime& now, const AppCopy& copy)
{
    struct Unit {
        qint64 seconds;
        const char* singular;
        const char* plural;
        const char* chinese;
    };
    // Must run from largest to smallest, because the first unit that fits at least once is used.
    // Months count as 30 days and years as 365: 10 days reads "1 week ago" and 59 days "1 month
    // ago".
    static constexpr std::array<Unit, 6> kUnits{{
        {365 * 86400, "year", "years", "年"},
        {30 * 86400, "month", "months", "个月"},
        {7 * 86400, "week", "weeks", "周"},
        {86400, "day", "days", "天"},
        {3600, "hour", "hours", "小时"},
        {60, "minute", "minutes", "分钟"},
    }};
    // An invalid time counts as zero elapsed seconds, which reaches the "just now" text below, as
    // does anything under 60.
    const qint64 elapsed = since.isValid() && now.isValid() ? since.secsTo(now) : 0;
    for (const Unit& unit : kUnits) {
        const qint64 count = elapsed / unit.seconds;
        if (count >= 1) {
            if (copy.isChinese()) {
                return QString::number(count) + QString::fromUtf8(unit.chinese) + QString::fromUtf8("前");
            }
            return QString::number(count) + QLatin1Char(' ') +
                   QLatin1String(count == 1 ? unit.singular : unit.plural) + QStringLiteral(" ago");
        }
    }
    return copy.pick("just now", "刚刚");
}

} // namespace vellomark
