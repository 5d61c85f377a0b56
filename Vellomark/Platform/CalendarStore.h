#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vellomark {

// The two kinds of calendar data the application reads, each behind its own access.
enum class CalendarEntityType { Event, Reminder };

// Whether the application may read a kind of calendar data.
enum class CalendarAuthorizationStatus { NotDetermined, Restricted, Denied, FullAccess, WriteOnly };

// One occurrence of a calendar event. A recurring event gives one value per occurrence,
// all with the same identifier.
struct CalendarEvent {
    // The item's identifier within its calendar (empty when the item has none).
    QString calendarItemIdentifier;
    // A second identifier of the event, when the calendar has one.
    std::optional<QString> eventIdentifier;
    std::optional<QString> title;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    // All-day events start at midnight of their first day in the local time zone.
    bool isAllDay = false;
    bool isCancelled = false;
    // The calendar's title; nothing when the item has no calendar.
    std::optional<QString> calendarTitle;

    bool operator==(const CalendarEvent&) const = default;
};

// When a reminder (to-do) is due: a day, with a time of day or without one.
struct CalendarDueDate {
    QDate date;
    // The exact instant for a due date with a time; nothing for a due day.
    std::optional<QDateTime> time;

    bool operator==(const CalendarDueDate&) const = default;
};

// An incomplete reminder (to-do).
struct CalendarReminder {
    QString calendarItemIdentifier;
    std::optional<QString> title;
    std::optional<CalendarDueDate> dueDate;
    std::optional<QString> calendarTitle;

    bool operator==(const CalendarReminder&) const = default;
};

// What an access request reported.
struct CalendarAccessResult {
    bool granted = false;
    // The kind of failure the request reported, when it reported one.
    std::optional<QString> errorType;
    // False when nothing was put to the user (nothing to read, no way to ask, or the question
    // could not be shown now).
    bool asked = true;

    bool operator==(const CalendarAccessResult&) const = default;
};

// A calendar file that the last reading left out, and why. One left out for what it holds stays
// left out until it is read again (it changed, or, for too many items, another day came); one
// that could not be read is looked at again at every reading.
struct CalendarSkippedSource {
    enum class Reason {
        // Nothing at the path the user added (or a link to nothing).
        NotFound,
        // No permission, or an error of the disk.
        Unreadable,
        // A FIFO, a device, a socket, or a folder where a file was expected.
        NotPlainFile,
        // More items for the day than any real calendar has.
        TooManyItems,
        // Larger than a calendar file may be.
        TooLarge,
        // Components nested deeper than allowed.
        TooDeep,
        // Too many components, too long lines or properties, or too slow to read.
        TooComplex,
        // No iCalendar text.
        NotICalendar,
    };
    QString path;
    // How the user knows it: the file's name, with its folder's for a desktop calendar
    // ("<folder>/calendar.ics").
    QString name;
    Reason reason = Reason::TooComplex;

    bool operator==(const CalendarSkippedSource&) const = default;
};

// A query over the calendars that could not be answered.
class CalendarStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user's calendars: access per kind of data, the events of a time range and the
// incomplete reminders due in one. Completion handlers run exactly once each, on the
// calling thread's event loop or at once.
class CalendarStore {
public:
    virtual ~CalendarStore() = default;

    virtual CalendarAuthorizationStatus authorizationStatus(CalendarEntityType type) const = 0;
    // Asks the user for access to `type`.
    virtual void requestFullAccess(CalendarEntityType type,
                                   std::function<void(CalendarAccessResult)> completion) = 0;
    // Forgets whatever was read before, so the next query reads the calendars afresh.
    virtual void reset() = 0;
    // Reads the calendars for [start, end) ahead of the two queries below, away from the
    // calling thread where the store can; `ready` runs once when the queries for that
    // range can answer at once. A store that reads nothing slow answers at once.
    virtual void prefetch(const QDateTime& start, const QDateTime& end, std::function<void()> ready)
    {
        static_cast<void>(start);
        static_cast<void>(end);
        ready();
    }
    // Every occurrence overlapping [start, end), from all calendars. May throw
    // CalendarStoreError.
    virtual std::vector<CalendarEvent> events(const QDateTime& start, const QDateTime& end) = 0;
    // The incomplete reminders due in [start, end), from all calendars; nothing when they
    // could not be read.
    virtual void fetchIncompleteReminders(
        const QDateTime& start, const QDateTime& end,
        std::function<void(std::optional<std::vector<CalendarReminder>>)> completion) = 0;
    // The calendars the last reading left out, in the order of the sources.
    virtual std::vector<CalendarSkippedSource> skippedSources() const { return {}; }
};

} // namespace vellomark
