#include "CalendarImport/Core/CalendarImportCandidate.h"
#include "Core/TextMetrics.h"
#include "Core/TodoTask.h"
#include "Platform/ICalendarReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vellomark;

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

const QTimeZone& berlin()
{
    static const QTimeZone zone{QByteArrayLiteral("Europe/Berlin")};
    return zone;
}

// Tighter budgets than the application's keep each input quick; the limits of the text
// are the application's.
ICalendarReadLimits fuzzLimits()
{
    ICalendarReadLimits limits;
    limits.eventBudget = std::chrono::milliseconds(20);
    limits.textBudget = std::chrono::milliseconds(1000);
    return limits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ICalendarReader reader(berlin(), fuzzLimits());
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QDate day(2026, 3, 29); // the day the clocks go forward
    const QDateTime start = day.startOfDay(berlin()).toUTC();
    const QDateTime end = day.addDays(1).startOfDay(berlin()).toUTC();

    const ICalendarReadResult result = reader.read(text, start, end, QStringLiteral("fuzz"));
    check(result.items.has_value() == result.refusal.isEmpty());
    if (!result.items) {
        return 0;
    }
    check(result.items->events.size() + result.items->reminders.size() <=
          static_cast<std::size_t>(reader.limits().maxOccurrencesPerText));
    for (const CalendarEvent& event : result.items->events) {
        check(event.startDate && event.startDate->isValid() && event.endDate && event.endDate->isValid());
        check(*event.startDate < end && (*event.endDate > start || *event.startDate >= start));
        if (const auto candidate = CalendarImportCandidate::fromEvent(event)) {
            check(!candidate->taskTitle.isEmpty());
            check(graphemeCount(candidate->taskTitle) <= kTodoTaskTitleMaximum);
        }
    }
    for (const CalendarReminder& reminder : result.items->reminders) {
        check(reminder.dueDate.has_value());
        if (reminder.dueDate->time) {
            check(*reminder.dueDate->time >= start && *reminder.dueDate->time < end);
        }
        static_cast<void>(CalendarImportCandidate::fromReminder(reminder, berlin()));
    }
    return 0;
}
