#pragma once

#include "Platform/CalendarStore.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace vellomark {

// One calendar item that can become a Today task: an event occurrence of today or an
// incomplete reminder due today. Identified by `sourceKey`:
//   "calendar:<identifier>:<seconds>" for events, "reminder:<identifier>:<seconds>" for
//   reminders, where seconds is the start or due time in whole seconds since 1970 (halves
//   rounded away from zero). An item without an identifier gets a hash of its calendar,
//   title and time instead, so the same item keeps the same key at every fetch.
struct CalendarImportCandidate {
    enum class SourceKind { Event, Reminder };

    QString sourceKey;
    SourceKind sourceKind = SourceKind::Event;
    // The item's title without white space at either end; never empty.
    QString eventTitle;
    QString taskTitle;
    QDateTime startsAt;
    std::optional<QDateTime> endsAt;
    bool isAllDay = false;
    std::optional<QString> calendarTitle;

    bool operator==(const CalendarImportCandidate&) const = default;

    const QString& id() const { return sourceKey; }

    // Nothing for an item without a title or start (or due date).
    static std::optional<CalendarImportCandidate> fromEvent(const CalendarEvent& event);
    // A due day without a time starts at midnight in `zone`.
    static std::optional<CalendarImportCandidate> fromReminder(const CalendarReminder& reminder,
                                                               const QTimeZone& zone);

    // The title a task made from `title` gets: `title` trimmed and cut to the task title's
    // length (kTodoTaskTitleMaximum characters).
    static QString suggestedTaskTitle(const QString& title);
    // Whole seconds since 1970 with halves rounded away from zero.
    static qint64 roundedSeconds(const QDateTime& instant);
    // Earlier start first; for equal starts, titles in locale-aware, case-insensitive order.
    static bool isOrderedBefore(const CalendarImportCandidate& left, const CalendarImportCandidate& right);
    // Stable sort in that order.
    static void sort(QList<CalendarImportCandidate>& candidates);
};

} // namespace vellomark
