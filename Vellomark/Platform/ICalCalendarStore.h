#pragma once

#include "Platform/CalendarAccessSettings.h"
#include "Platform/CalendarStore.h"
#include "Platform/ICalendarReader.h"

#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

namespace vellomark {

// The user's calendars as iCalendar files, read with libical: the desktop's local
// calendars and task lists where Evolution keeps them as files
// ($XDG_DATA_HOME/evolution/calendar/*/calendar.ics and .../tasks/*/tasks.ics) and every
// .ics file or vdir folder (a folder of .ics files) the user added.
//
// Linux has no calendar permission of its own, so access is the user's consent per kind of
// data, asked once through the access prompt and kept in CalendarAccessSettings.
//
// Files are only read, never written. A file larger than kMaxFileBytes, one that cannot be
// read and one that is not iCalendar are skipped; the log says that a file was skipped,
// never which one or what it holds. GUI thread only.
class ICalCalendarStore final : public CalendarStore {
public:
    // Asks the user whether `type` may be read and calls `answer` once with the answer;
    // closing the question counts as a refusal.
    using AccessPrompt =
        std::function<void(CalendarEntityType type, std::function<void(bool allowed)> answer)>;

    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr int kMaxFilesPerFolder = 10000;

    explicit ICalCalendarStore(std::shared_ptr<UserDefaults> defaults,
                               QTimeZone localZone = QTimeZone::systemTimeZone());

    void setAccessPrompt(AccessPrompt prompt) { prompt_ = std::move(prompt); }

    // The desktop's calendar and task files that exist now, sorted.
    static QStringList desktopCalendarFiles();
    // The desktop's files followed by the user's added files and folders.
    QStringList sourcePaths() const;

    CalendarAuthorizationStatus authorizationStatus(CalendarEntityType type) const override;
    void requestFullAccess(CalendarEntityType type,
                           std::function<void(CalendarAccessResult)> completion) override;
    void reset() override;
    std::vector<CalendarEvent> events(const QDateTime& start, const QDateTime& end) override;
    void fetchIncompleteReminders(
        const QDateTime& start, const QDateTime& end,
        std::function<void(std::optional<std::vector<CalendarReminder>>)> completion) override;

private:
    // Reads every source for the window, or returns what was read for it since the last reset.
    const ICalendarItems& itemsFor(const QDateTime& start, const QDateTime& end);
    void readFile(const QString& path, const QString& calendarTitle, const QDateTime& start,
                  const QDateTime& end, ICalendarItems& into) const;

    CalendarAccessSettings settings_;
    ICalendarReader reader_;
    AccessPrompt prompt_;
    struct Cached {
        QDateTime start;
        QDateTime end;
        ICalendarItems items;
    };
    std::optional<Cached> cached_;
};

} // namespace vellomark
