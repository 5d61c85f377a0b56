#pragma once

#include "Platform/CalendarStore.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace vellomark {

// What one iCalendar text holds for a time window.
struct ICalendarItems {
    std::vector<CalendarEvent> events;
    std::vector<CalendarReminder> reminders;
    // Recurring events whose expansion stopped at a limit (their occurrences may be
    // incomplete).
    int cutRecurrences = 0;
    // Properties and components left out because they could not be read (a NUL byte).
    int unreadableParts = 0;
};

// The result of reading one text: the items, or why the text was refused.
struct ICalendarReadResult {
    std::optional<ICalendarItems> items;
    // A log word when `items` is nothing: "not_icalendar", "too_deep",
    // "too_many_components", "line_too_long", "too_many_occurrences", "time_budget",
    // "stopped", or "reader_unavailable" when the calendar module (libical) cannot be loaded.
    QString refusal;
};

// How much one text may hold and cost; see ICalendarReader.
struct ICalendarReadLimits {
    int maxNestingDepth = 16;
    int maxComponents = 50'000;
    // One line as written, and one property after unfolding its continuation lines.
    qsizetype maxLineBytes = 256 * 1024;
    qsizetype maxPropertyBytes = 1024 * 1024;
    // Occurrences of one event inside the window, at most.
    int maxOccurrencesPerEvent = 24;
    // Items (event occurrences and to-dos due) that one text may give for the window; a text
    // that gives more is refused whole ("too_many_occurrences"). A real day has a few dozen:
    // a text with a thousand was generated, and taking a part of it would only fill the list.
    int maxOccurrencesPerText = 1'000;
    // Items that all the texts of one refresh may give together (see ICalCalendarStore): what
    // the GUI thread turns into candidates and merges in one step.
    int maxOccurrencesPerRefresh = 2'000;
    // Occurrences of one rule looked at, and the rough number of steps libical may
    // take between the first one looked at and the end of the window.
    int maxRecurrenceIterations = 100'000;
    qint64 maxRecurrenceSteps = 200'000;
    std::chrono::milliseconds eventBudget{100};
    std::chrono::milliseconds textBudget{10'000};
    // One reading of all the calendars (a refresh), whatever they hold.
    std::chrono::milliseconds refreshBudget{15'000};
};

// Reads iCalendar text (RFC 5545) with libical, loaded with the first text (see
// ICalendarParse.h). Events are expanded into their occurrences
// that overlap the window: recurrence rules and dates, excluded dates and moved or
// cancelled single occurrences (RECURRENCE-ID) are honoured. Times with a TZID use the
// text's own VTIMEZONE, else the system's zone database; floating times and all-day dates
// are read in `localZone`. A wall time that a zone skips moves forward by the gap (02:30 on
// the day the clocks go from 02:00 to 03:00 is 03:30), and one that happens twice is the
// first of the two, as calendar programs read them. Reminders are the to-dos that are not
// completed and are due in the window (a due day counts from its midnight in `localZone`).
//
// What cannot be read is left out and the rest is read: a property that holds a NUL byte, or
// the whole component whose BEGIN or END line holds one (counted in unreadableParts).
//
// Calendar files are outside input, so nothing a text holds may run away with the process:
// - before libical sees the text, its nesting depth, number of components and line lengths
//   are checked (a deep nesting overflows libical's recursive free);
// - a VTIMEZONE that libical could not expand in bounded time and memory (a rule other than
//   yearly, too many observances) is dropped, and its TZID is read from the zone database;
// - a recurrence rule is never asked for occurrences past the window, its work is bounded
//   before it starts (a rule whose days never come costs nothing) and while it runs (a
//   number of steps and a time budget per event), and one event gives at most
//   maxOccurrencesPerEvent occurrences;
// - a text that gives more than maxOccurrencesPerText items for the window is refused as soon
//   as it does, so what it would have given is never held;
// - a text that is one calendar is parsed one component at a time (its own lines and time
//   zones first), each freed once read: a large calendar never stands in memory as a tree,
//   and a refused one is parsed no further;
// - a whole text has a time budget, and `stop` ends a read early.
// The reader is a value that may be copied to and used on any one thread at a time.
class ICalendarReader {
public:
    using Limits = ICalendarReadLimits;

    // Observances, rules and listed dates of one VTIMEZONE, at most; yearly rules only.
    static constexpr int kMaxTimeZoneObservances = 1000;
    static constexpr int kMaxTimeZoneRules = 8;
    static constexpr int kMaxTimeZoneDates = 1000;
    // Wall times outside these years are not read through a text's own VTIMEZONE.
    static constexpr int kFirstTimeZoneYear = 1600;
    static constexpr int kLastTimeZoneYear = 2200;

    // The time that budgets are measured with.
    using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

    explicit ICalendarReader(QTimeZone localZone = QTimeZone::systemTimeZone(), Limits limits = {},
                             MonotonicClock clock = &std::chrono::steady_clock::now);

    // `calendarTitle` names the items' calendar when the text does not (X-WR-CALNAME). The
    // text's budget ends at `deadline` (of clock()) when that comes first; running out of
    // either is the refusal "time_budget".
    ICalendarReadResult
    read(const QByteArray& text, const QDateTime& windowStart, const QDateTime& windowEnd,
         const QString& calendarTitle, const std::atomic<bool>* stop = nullptr,
         std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt) const;

    // The limits of the text alone, checked without parsing it: nothing when they hold, else
    // the refusal's log word.
    std::optional<QString> checkShape(const QByteArray& text) const;

    const Limits& limits() const { return limits_; }
    const QTimeZone& localZone() const { return localZone_; }
    const MonotonicClock& clock() const { return clock_; }

private:
    QTimeZone localZone_;
    Limits limits_;
    MonotonicClock clock_;
};

} // namespace vellomark
