/*
 * Turns calendar events and reminders into import candidates with a repeatable key, and puts them
 * in display order. Both conversions drop items without a title or a valid time, convert times to
 * UTC and build the key from a prefix, an identifier and the rounded second. Where the item has no
 * identifier, a hash takes its place, so the key then changes with the calendar title, item title
 * or time.
 */
#include "CalendarImport/Core/CalendarImportCandidate.h"

#include "Core/TextMetrics.h"
#include "Core/TodoTask.h"

#include <QCryptographicHash>

#include <algorithm>

namespace vellomark {

namespace {

// A stable stand-in for a missing identifier.
QString derivedIdentifier(const std::optional<QString>& calendarTitle, const QString& title, qint64 seconds)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Sizes count UTF-8 bytes: "ab", "c" enters as 2:ab1:c, but "a", "bc" as 1:a2:bc. A missing
    // calendar title counts as an empty one.
    for (const QString& part : {calendarTitle.value_or(QString()), title, QString::number(seconds)}) {
        const QByteArray bytes = part.toUtf8();
        // Each part is preceded by its length, so no two lists of parts hash alike.
        hash.addData(QByteArray::number(bytes.size()) + ':');
        hash.addData(bytes);
    }
    // Keeps 32 hex digits, the first 128 of the hash's 256 bits.
    return QStringLiteral("sha256-") + QString::fromLatin1(hash.result().toHex().left(32));
}

QString key(const char* prefix, const QString& identifier, qint64 seconds)
{
    // The seconds must stay last: CalendarImportMemoryStore reads them after the last colon, as
    // the identifier may contain colons itself.
    return QLatin1String(prefix) + identifier + QLatin1Char(':') + QString::number(seconds);
}

} // namespace

QString CalendarImportCandidate::suggestedTaskTitle(const QString& title)
{
    // Trimming comes first so that leading white space does not use up the length limit.
    return graphemePrefix(title.trimmed(), kTodoTaskTitleMaximum);
}

qint64 CalendarImportCandidate::roundedSeconds(const QDateTime& instant)
{
    const qint64 ms = instant.toMSecsSinceEpoch();
    // Integer division truncates toward zero, so negative times are rounded by magnitude: 1500 ms
    // gives 2 and -1500 ms gives -2, where adding 500 directly would give -1.
    return ms >= 0 ? (ms + 500) / 1000 : -((-ms + 500) / 1000);
}

std::optional<CalendarImportCandidate> CalendarImportCandidate::fromEvent(const CalendarEvent& event)
{
    const QString title = event.title.value_or(QString()).trimmed();
    if (title.isEmpty() || !event.startDate || !event.startDate->isValid()) {
        return std::nullopt;
    }
    const qint64 seconds = roundedSeconds(*event.startDate);
    // The item identifier is preferred, then the event identifier, then the hash. Occurrences that
    // share an identifier still differ by their seconds.
    QString identifier = event.calendarItemIdentifier;
    if (identifier.isEmpty()) {
        identifier = event.eventIdentifier.value_or(QString());
    }
    if (identifier.isEmpty()) {
        identifier = derivedIdentifier(event.calendarTitle, title, seconds);
    }
    CalendarImportCandidate candidate;
    candidate.sourceKey = key("calendar:", identifier, seconds);
    candidate.sourceKind = SourceKind::Event;
    candidate.eventTitle = title;
    candidate.taskTitle = suggestedTaskTitle(title);
    candidate.startsAt = event.startDate->toUTC();
    // An invalid end does not drop the event; it only leaves endsAt empty.
    if (event.endDate && event.endDate->isValid()) {
        candidate.endsAt = event.endDate->toUTC();
    }
    candidate.isAllDay = event.isAllDay;
    candidate.calendarTitle = event.calendarTitle;
    return candidate;
}

std::optional<CalendarImportCandidate> CalendarImportCandidate::fromReminder(const CalendarReminder& reminder,
                                                                             const QTimeZone& zone)
{
    const QString title = reminder.title.value_or(QString()).trimmed();
    if (title.isEmpty() || !reminder.dueDate) {
        return std::nullopt;
    }
    QDateTime due;
    // A given time wins over the date. A date alone means the day's start in `zone`: 1 May at
    // UTC+8 becomes 30 April 16:00 UTC.
    if (reminder.dueDate->time) {
        due = reminder.dueDate->time->toUTC();
    } else if (reminder.dueDate->date.isValid()) {
        due = reminder.dueDate->date.startOfDay(zone).toUTC();
    }
    if (!due.isValid()) {
        return std::nullopt;
    }
    const qint64 seconds = roundedSeconds(due);
    QString identifier = reminder.calendarItemIdentifier;
    if (identifier.isEmpty()) {
        identifier = derivedIdentifier(reminder.calendarTitle, title, seconds);
    }
    CalendarImportCandidate candidate;
    candidate.sourceKey = key("reminder:", identifier, seconds);
    candidate.sourceKind = SourceKind::Reminder;
    candidate.eventTitle = title;
    candidate.taskTitle = suggestedTaskTitle(title);
    candidate.startsAt = due;
    candidate.isAllDay = !reminder.dueDate->time.has_value();
    candidate.calendarTitle = reminder.calendarTitle;
    return candidate;
}

bool CalendarImportCandidate::isOrderedBefore(const CalendarImportCandidate& left,
                                              const CalendarImportCandidate& right)
{
    if (left.startsAt != right.startsAt) {
        return left.startsAt < right.startsAt;
    }
    // Titles that compare equal are ordered neither way, so the stable sort keeps their incoming
    // order.
    return QString::localeAwareCompare(left.eventTitle.toCaseFolded(), right.eventTitle.toCaseFolded()) < 0;
}

void CalendarImportCandidate::sort(QList<CalendarImportCandidate>& candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(), &CalendarImportCandidate::isOrderedBefore);
}

} // namespace vellomark
