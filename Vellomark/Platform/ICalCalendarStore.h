#pragma once

#include "Platform/CalendarAccessSettings.h"
#include "Platform/CalendarStore.h"
#include "Platform/ICalendarReader.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QTimeZone>

#include <atomic>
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
// data, asked through the access prompt and kept in CalendarAccessSettings. Nothing is asked
// while there is nothing to read (no desktop calendar or task file exists and none was
// added), and only an answer is kept: a question closed without one leaves the kinds
// undecided.
//
// One reading of all the sources has a budget of its own (refreshBudget of the limits): cheap
// files are read first (smaller ones, and last of all those the budget cut the time before),
// a file the budget ends is said in the log and read again next time, and the files not
// reached wait for the next reading. What was read is answered at once. What one reading
// hands on is bounded too: a file that gives more items for the window than a file may
// (maxOccurrencesPerText) is skipped as soon as it does (and read again for another window,
// the next day), and the files of one reading give at most maxOccurrencesPerRefresh items
// together: a file that would go past it is cut and read first next time (the files cut in
// the order they have waited, the longest-waiting first, for the run), so that every calendar
// comes in turn however many items the others give. The memory a reading took goes back to the
// system when it ends.
//
// Files are only read, never written, and read on a thread of the store's own (prefetch());
// quitting the application or destroying the store stops a read within a line or a
// recurrence step. A file larger than kMaxFileBytes, one that cannot be read (missing, no
// permission, or no plain file: a FIFO or a device is never opened), one that is not
// iCalendar and one over the reader's limits is skipped and named by skippedSources(); the log
// names it by its reference (sourceReference(), never its path) and says why, never what it
// holds. A file skipped for its contents is not read again while its size and modification
// time stay the same; one that could not be read is looked at again at every reading. The
// store is used on the GUI thread.
class ICalCalendarStore final : public CalendarStore {
public:
    // How an access question ended. Only Allowed and Refused are answers; a question closed
    // without one (Escape, the window going away) or not shown at all is asked again at the
    // next occasion.
    enum class AccessAnswer { Allowed, Refused, Dismissed, NotShown };
    // Asks the user, in one question, whether `types` may be read (the requested kind first,
    // then the other kind when it is undecided too) and calls `answer` once; the answer holds
    // for every kind asked.
    using AccessPrompt =
        std::function<void(QList<CalendarEntityType> types, std::function<void(AccessAnswer answer)> answer)>;

    // The error types of access requests that asked nothing and stored nothing.
    static inline const QString kPromptUnavailableError = QStringLiteral("CalendarAccessPromptUnavailable");
    static inline const QString kNoSourceError = QStringLiteral("CalendarSourceMissing");
    static inline const QString kNotShownError = QStringLiteral("CalendarAccessNotShown");
    // A question closed without an answer.
    static inline const QString kDismissedError = QStringLiteral("CalendarAccessDismissed");

    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr int kMaxFilesPerFolder = 10000;

    explicit ICalCalendarStore(std::shared_ptr<UserDefaults> defaults,
                               QTimeZone localZone = QTimeZone::systemTimeZone(),
                               ICalendarReader::Limits limits = {},
                               ICalendarReader::MonotonicClock clock = &std::chrono::steady_clock::now);
    ~ICalCalendarStore() override;
    ICalCalendarStore(const ICalCalendarStore&) = delete;
    ICalCalendarStore& operator=(const ICalCalendarStore&) = delete;

    void setAccessPrompt(AccessPrompt prompt) { prompt_ = std::move(prompt); }

    // The desktop's calendar and task files that exist now, sorted.
    static QStringList desktopCalendarFiles();
    // The desktop's files followed by the user's added files and folders, each once.
    QStringList sourcePaths() const;
    // The same with the added ones from a stored list (CalendarAccessSettings::storedSources());
    // linear in the list, and safe on any thread.
    static QStringList sourcePathsWith(const QJsonValue& storedSources);
    // Whether there is anything to read: a desktop file, or any added source.
    bool hasSource() const;
    // How the log names a file or folder: the first eight hex digits of the SHA-256 of its
    // path as UTF-8 (`printf %s PATH | sha256sum | cut -c1-8`).
    static QString sourceReference(const QString& path);

    CalendarAuthorizationStatus authorizationStatus(CalendarEntityType type) const override;
    void requestFullAccess(CalendarEntityType type,
                           std::function<void(CalendarAccessResult)> completion) override;
    void reset() override;
    void prefetch(const QDateTime& start, const QDateTime& end, std::function<void()> ready) override;
    std::vector<CalendarEvent> events(const QDateTime& start, const QDateTime& end) override;
    void fetchIncompleteReminders(
        const QDateTime& start, const QDateTime& end,
        std::function<void(std::optional<std::vector<CalendarReminder>>)> completion) override;
    std::vector<CalendarSkippedSource> skippedSources() const override;

private:
    // A file skipped for its contents, or that could not be read, as it was then.
    struct SkippedSource {
        qint64 size = 0;
        QDateTime modified;
        QString reason;
        // The start of the window it was read for.
        QDateTime windowStart;
        // Where it stands among the sources read.
        int order = 0;
    };
    using SkippedSources = QHash<QString, SkippedSource>;
    // The files cut because a refresh had taken all the items it may, each with the reading
    // that first cut it.
    using WaitingSources = QHash<QString, quint64>;
    // What one reading of every source found.
    struct Pass {
        ICalendarItems items;
        // The files skipped for their contents, this time or unchanged since, and those that
        // could not be read.
        SkippedSources skipped;
        // The files that the refresh's budget ended before they were read through.
        QSet<QString> cut;
        // The files cut because the refresh had taken all the items it may, this time or
        // before and not read since.
        WaitingSources waiting;
        QStringList logLines;
        bool stopped = false;
    };

    // Reads every source for the window as the store's reading number `reading`; any thread.
    static Pass readSources(const QStringList& paths, const SkippedSources& known,
                            const QSet<QString>& cutBefore, const WaitingSources& waitingBefore,
                            quint64 reading, const ICalendarReader& reader, const QDateTime& start,
                            const QDateTime& end, const std::atomic<bool>& stop);
    // Reads one file into `items` within the refresh's `deadline` (none: the file's own budget
    // alone), with what the log says of it in `logLines`. False when the file was not parsed
    // (unchanged since it was skipped, unreadable, too large).
    static bool readFile(const QString& path, const QString& calendarTitle, int order,
                         const SkippedSources& known, const ICalendarReader& reader, const QDateTime& start,
                         const QDateTime& end, std::optional<std::chrono::steady_clock::time_point> deadline,
                         const std::atomic<bool>& stop, Pass& pass, ICalendarItems& items,
                         QStringList& logLines);
    // Reads every source for the window on this thread, or returns what was read for it
    // since the last reset.
    const ICalendarItems& itemsFor(const QDateTime& start, const QDateTime& end);
    // Takes a finished pass in: its skipped files, its log lines and, unless the store was
    // reset since it started, its items for the window.
    void accept(Pass pass, const QDateTime& start, const QDateTime& end, quint64 generation);

    CalendarAccessSettings settings_;
    ICalendarReader reader_;
    AccessPrompt prompt_;
    struct Cached {
        QDateTime start;
        QDateTime end;
        ICalendarItems items;
    };
    std::optional<Cached> cached_;
    SkippedSources skipped_;
    // The files the last refresh's budget cut: read after the others next time.
    QSet<QString> cut_;
    // The files the item cap cut and not read since: read before the others next time, the
    // longest-waiting first.
    WaitingSources waiting_;
    // Counts the readings started, to tell how long a file has waited.
    quint64 readings_ = 0;
    // Counts resets, so that a read started before one does not fill the cache after it.
    quint64 generation_ = 0;
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    // Receives finished reads on the GUI thread; gone with the store.
    std::unique_ptr<QObject> receiver_ = std::make_unique<QObject>();
    std::unique_ptr<QThreadPool> readers_ = std::make_unique<QThreadPool>();
};

} // namespace vellomark
