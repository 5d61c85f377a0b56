#include "Platform/ICalCalendarStore.h"

#include "BundleInfo.h"
#include "Platform/AppPaths.h"
#include "Platform/LogSink.h"
#include "Platform/PlainFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <numeric>
#include <tuple>

#include <cerrno>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vellomark {

namespace {

// Gives the memory that the allocator keeps free back to the system.
void releaseFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// libical keeps some state of its own: one read at a time in the whole process.
std::mutex& readingLock()
{
    static std::mutex lock;
    return lock;
}

// The reader's refusal of a file that gives more items for the window than a file may.
const QString kTooManyItems = QStringLiteral("too_many_occurrences");
// What stands at a source's path and keeps it from being read. The path is looked at again at
// every reading: a permission given or a file put back does not change its modification time.
const QString kNotFound = QStringLiteral("not_found");
const QString kUnreadable = QStringLiteral("unreadable");
const QString kNotPlainFile = QStringLiteral("not_plain_file");

bool isLookedAtAgain(const QString& refusal)
{
    return refusal == kNotFound || refusal == kUnreadable || refusal == kNotPlainFile;
}

CalendarSkippedSource::Reason skipReasonOf(const QString& refusal)
{
    using Reason = CalendarSkippedSource::Reason;
    if (refusal == kNotFound) {
        return Reason::NotFound;
    }
    if (refusal == kUnreadable) {
        return Reason::Unreadable;
    }
    if (refusal == kNotPlainFile) {
        return Reason::NotPlainFile;
    }
    if (refusal == kTooManyItems) {
        return Reason::TooManyItems;
    }
    if (refusal == QLatin1String("too_large")) {
        return Reason::TooLarge;
    }
    if (refusal == QLatin1String("too_deep")) {
        return Reason::TooDeep;
    }
    if (refusal == QLatin1String("not_icalendar")) {
        return Reason::NotICalendar;
    }
    return Reason::TooComplex;
}

QString skippedLine(const QString& path, const QString& reason)
{
    return QStringLiteral("calendar_import_source_skipped source=%1 reason=%2")
        .arg(ICalCalendarStore::sourceReference(path), reason);
}

// Whether the folder's entries can be listed and its files opened.
bool isListable(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), R_OK | X_OK) == 0;
}

// The files of a vdir folder, sorted by name, at most kMaxFilesPerFolder. Those that cannot be
// read are listed too (FIFOs, devices, links to nothing, files without permission): the
// reading names them. None of them is opened here.
QStringList folderFiles(const QString& folder, QStringList& logLines)
{
    QStringList files;
    const QDir dir(folder);
    for (const QFileInfo& entry :
         dir.entryInfoList({QStringLiteral("*.ics")}, QDir::Files | QDir::System, QDir::Name)) {
        if (files.size() >= ICalCalendarStore::kMaxFilesPerFolder) {
            logLines.append(skippedLine(folder, QStringLiteral("too_many_files")));
            break;
        }
        files.append(entry.filePath());
    }
    return files;
}

} // namespace

ICalCalendarStore::ICalCalendarStore(std::shared_ptr<UserDefaults> defaults, QTimeZone localZone,
                                     ICalendarReader::Limits limits, ICalendarReader::MonotonicClock clock)
    : settings_(std::move(defaults)), reader_(std::move(localZone), limits, std::move(clock))
{
    readers_->setMaxThreadCount(1);
    if (QCoreApplication* application = QCoreApplication::instance()) {
        // A read in progress must not hold the quitting application up.
        QObject::connect(application, &QCoreApplication::aboutToQuit, receiver_.get(),
                         [stop = stop_] { stop->store(true); });
    }
}

ICalCalendarStore::~ICalCalendarStore()
{
    stop_->store(true);
    readers_->waitForDone();
    // Deleting the receiver drops the answer of a read that finished meanwhile.
    receiver_.reset();
}

QString ICalCalendarStore::sourceReference(const QString& path)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
}

QStringList ICalCalendarStore::desktopCalendarFiles()
{
    QStringList files;
    const QString evolution = AppPaths::userDataHome() + QStringLiteral("/evolution");
    for (const auto& [folder, name] : {std::pair{QStringLiteral("calendar"), QStringLiteral("calendar.ics")},
                                       std::pair{QStringLiteral("tasks"), QStringLiteral("tasks.ics")}}) {
        const QDir dir(evolution + QLatin1Char('/') + folder);
        for (const QString& source : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString file = dir.filePath(source + QLatin1Char('/') + name);
            // What is no plain file there is named by the reading, never opened.
            if (const QFileInfo info(file); info.exists() && !info.isDir()) {
                files.append(file);
            }
        }
    }
    return files;
}

QStringList ICalCalendarStore::sourcePaths() const
{
    return sourcePathsWith(settings_.storedSources());
}

QStringList ICalCalendarStore::sourcePathsWith(const QJsonValue& storedSources)
{
    QStringList paths = desktopCalendarFiles();
    const QSet<QString> desktop(paths.cbegin(), paths.cend());
    for (QString& added : CalendarAccessSettings::sourcesFrom(storedSources)) {
        if (!desktop.contains(added)) {
            paths.append(std::move(added));
        }
    }
    return paths;
}

bool ICalCalendarStore::hasSource() const
{
    if (!desktopCalendarFiles().isEmpty()) {
        return true;
    }
    const QJsonArray added = settings_.storedSources().toArray();
    return std::any_of(added.begin(), added.end(),
                       [](const QJsonValue& value) { return QDir::isAbsolutePath(value.toString()); });
}

CalendarAuthorizationStatus ICalCalendarStore::authorizationStatus(CalendarEntityType type) const
{
    return settings_.status(type);
}

void ICalCalendarStore::requestFullAccess(CalendarEntityType type,
                                          std::function<void(CalendarAccessResult)> completion)
{
    const CalendarAuthorizationStatus status = settings_.status(type);
    if (status != CalendarAuthorizationStatus::NotDetermined) {
        completion({status == CalendarAuthorizationStatus::FullAccess, std::nullopt});
        return;
    }
    if (!prompt_) {
        completion({false, kPromptUnavailableError, false});
        return;
    }
    if (!hasSource()) {
        completion({false, kNoSourceError, false});
        return;
    }
    QList<CalendarEntityType> types{type};
    for (const CalendarEntityType other : {CalendarEntityType::Event, CalendarEntityType::Reminder}) {
        if (other != type && settings_.status(other) == CalendarAuthorizationStatus::NotDetermined) {
            types.append(other);
        }
    }
    auto pending = std::make_shared<std::function<void(CalendarAccessResult)>>(std::move(completion));
    prompt_(types, [settings = settings_, types, pending](AccessAnswer answer) mutable {
        if (!*pending) {
            return; // answered already
        }
        const auto completion = std::exchange(*pending, nullptr);
        switch (answer) {
        case AccessAnswer::Allowed:
        case AccessAnswer::Refused:
            for (const CalendarEntityType asked : types) {
                settings.setAllowed(asked, answer == AccessAnswer::Allowed);
            }
            completion({answer == AccessAnswer::Allowed, std::nullopt});
            return;
        case AccessAnswer::Dismissed:
            completion({false, kDismissedError});
            return;
        case AccessAnswer::NotShown:
            break;
        }
        completion({false, kNotShownError, false});
    });
}

void ICalCalendarStore::reset()
{
    cached_.reset();
    ++generation_;
}

void ICalCalendarStore::prefetch(const QDateTime& start, const QDateTime& end, std::function<void()> ready)
{
    if (cached_ && cached_->start == start && cached_->end == end) {
        ready();
        return;
    }
    QObject* receiver = receiver_.get();
    // The list of sources is gone through on the reading thread: the user may have added many.
    readers_->start([this, receiver, added = settings_.storedSources(), known = skipped_, cut = cut_,
                     waiting = waiting_, reading = ++readings_, reader = reader_, start, end, stop = stop_,
                     generation = generation_, ready = std::move(ready)]() mutable {
        Pass pass =
            readSources(sourcePathsWith(added), known, cut, waiting, reading, reader, start, end, *stop);
        QMetaObject::invokeMethod(
            receiver,
            [this, pass = std::move(pass), start, end, generation, ready = std::move(ready)]() mutable {
                accept(std::move(pass), start, end, generation);
                ready();
            },
            Qt::QueuedConnection);
    });
}

std::vector<CalendarEvent> ICalCalendarStore::events(const QDateTime& start, const QDateTime& end)
{
    return itemsFor(start, end).events;
}

void ICalCalendarStore::fetchIncompleteReminders(
    const QDateTime& start, const QDateTime& end,
    std::function<void(std::optional<std::vector<CalendarReminder>>)> completion)
{
    completion(itemsFor(start, end).reminders);
}

const ICalendarItems& ICalCalendarStore::itemsFor(const QDateTime& start, const QDateTime& end)
{
    if (!cached_ || cached_->start != start || cached_->end != end) {
        accept(readSources(sourcePaths(), skipped_, cut_, waiting_, ++readings_, reader_, start, end, *stop_),
               start, end, generation_);
    }
    if (!cached_ || cached_->start != start || cached_->end != end) {
        cached_ = Cached{start, end, {}}; // a stopped read: nothing
    }
    return cached_->items;
}

std::vector<CalendarSkippedSource> ICalCalendarStore::skippedSources() const
{
    std::vector<std::pair<int, CalendarSkippedSource>> found;
    for (auto entry = skipped_.cbegin(); entry != skipped_.cend(); ++entry) {
        const QFileInfo info(QDir::cleanPath(entry.key()));
        const bool desktop = info.fileName() == QStringLiteral("calendar.ics") ||
                             info.fileName() == QStringLiteral("tasks.ics");
        QString name = desktop ? info.dir().dirName() + QLatin1Char('/') + info.fileName() : info.fileName();
        found.emplace_back(entry->order,
                           CalendarSkippedSource{entry.key(), name.isEmpty() ? entry.key() : name,
                                                 skipReasonOf(entry->reason)});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first, a.second.path) < std::pair(b.first, b.second.path);
    });
    std::vector<CalendarSkippedSource> sources;
    sources.reserve(found.size());
    for (auto& [order, source] : found) {
        sources.push_back(std::move(source));
    }
    return sources;
}

void ICalCalendarStore::accept(Pass pass, const QDateTime& start, const QDateTime& end, quint64 generation)
{
    for (const QString& line : std::as_const(pass.logLines)) {
        LogSink::current().write(LogLevel::Error, QString::fromLatin1(bundle::kIdentifier),
                                 QStringLiteral("calendar-import"), line);
    }
    if (pass.stopped) {
        return;
    }
    skipped_ = std::move(pass.skipped);
    cut_ = std::move(pass.cut);
    waiting_ = std::move(pass.waiting);
    if (generation == generation_) {
        cached_ = Cached{start, end, std::move(pass.items)};
    }
}

ICalCalendarStore::Pass ICalCalendarStore::readSources(const QStringList& paths, const SkippedSources& known,
                                                       const QSet<QString>& cutBefore,
                                                       const WaitingSources& waitingBefore, quint64 reading,
                                                       const ICalendarReader& reader, const QDateTime& start,
                                                       const QDateTime& end, const std::atomic<bool>& stop)
{
    const std::lock_guard lock(readingLock());
    Pass pass;
    // Every file to read, in the order of the sources.
    struct SourceFile {
        QString path;
        QString calendarTitle;
        qint64 size = 0;
        // 0: cut by the item cap before, read first; 1: the others; 2: cut by the budget last
        // time, read last.
        int turn = 1;
        // For turn 0, the reading that first cut it.
        quint64 waitingSince = 0;
        // Where it stands among the sources.
        int position = 0;
    };
    int positions = 0;
    std::vector<SourceFile> files;
    const auto add = [&](const QString& file, const QString& calendarTitle, qint64 size) {
        const auto waiting = waitingBefore.constFind(file);
        const int turn = waiting != waitingBefore.cend() ? 0 : cutBefore.contains(file) ? 2 : 1;
        files.push_back({file, calendarTitle, size, turn, turn == 0 ? *waiting : 0, positions++});
    };
    for (const QString& path : paths) {
        if (stop.load()) {
            pass.stopped = true;
            return pass;
        }
        // The kind from the name only: nothing is opened here.
        const QFileInfo info(path);
        if (info.isDir() && !isListable(path)) {
            const bool said = known.value(path).reason == kUnreadable;
            if (!said) {
                pass.logLines.append(skippedLine(path, kUnreadable));
            }
            pass.skipped.insert(path, SkippedSource{0, {}, kUnreadable, start, positions++});
        } else if (info.isDir()) {
            for (const QString& file : folderFiles(path, pass.logLines)) {
                add(file, info.fileName(), QFileInfo(file).size());
            }
        } else {
            // A desktop calendar is named after its folder, an added file after itself. One
            // that is missing, or no plain file, is named by its reading.
            const bool desktop = info.fileName() == QStringLiteral("calendar.ics") ||
                                 info.fileName() == QStringLiteral("tasks.ics");
            add(path, desktop ? info.dir().dirName() : info.completeBaseName(), info.size());
        }
    }
    // Cheap files first, so that a slow one delays none of them: smaller ones before larger
    // ones, and one that the refresh's budget cut last time after all the others. The files
    // the item cap cut come before all of them, the one that has waited longest first:
    // otherwise the files that gave the most items would take the cap at every refresh (or
    // take turns at it) and shut the others out for good.
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&files](std::size_t a, std::size_t b) {
        return std::tuple(files[a].turn, files[a].waitingSince, files[a].size) <
               std::tuple(files[b].turn, files[b].waitingSince, files[b].size);
    });
    // What each file gave and what the log says of it, kept in the order of the sources.
    std::vector<ICalendarItems> read(files.size());
    std::vector<QStringList> said(files.size());
    const std::chrono::steady_clock::time_point deadline = reader.clock()() + reader.limits().refreshBudget;
    bool readOne = false;
    int deferred = 0;
    // The items taken so far, of the refresh's maxOccurrencesPerRefresh.
    qsizetype given = 0;
    for (const std::size_t index : order) {
        if (stop.load()) {
            pass.stopped = true;
            break;
        }
        const SourceFile& file = files[index];
        // The first file read has its own budget whatever the refresh's: each refresh gets on.
        if (readOne && reader.clock()() >= deadline) {
            // Not reached: it keeps what was known of it for the next reading.
            if (const auto earlier = known.constFind(file.path); earlier != known.cend()) {
                pass.skipped.insert(file.path, *earlier);
            } else {
                ++deferred;
            }
            if (file.turn == 2) {
                pass.cut.insert(file.path);
            } else if (file.turn == 0) {
                pass.waiting.insert(file.path, file.waitingSince);
            }
            continue;
        }
        std::optional<std::chrono::steady_clock::time_point> fileDeadline;
        if (readOne) {
            fileDeadline = deadline;
        }
        if (!readFile(file.path, file.calendarTitle, file.position, known, reader, start, end, fileDeadline,
                      stop, pass, read[index], said[index])) {
            continue;
        }
        readOne = true;
        const qsizetype items =
            static_cast<qsizetype>(read[index].events.size() + read[index].reminders.size());
        if (given + items > reader.limits().maxOccurrencesPerRefresh) {
            // Not the file's fault: it is read again next time, before the others, and before
            // those cut after it.
            read[index] = {};
            said[index].append(
                QStringLiteral("calendar_import_source_cut source=%1 reason=refresh_occurrences")
                    .arg(sourceReference(file.path)));
            pass.waiting.insert(file.path, file.turn == 0 ? file.waitingSince : reading);
            continue;
        }
        given += items;
    }
    for (const QStringList& lines : said) {
        pass.logLines.append(lines);
    }
    if (deferred > 0) {
        pass.logLines.append(
            QStringLiteral("calendar_import_sources_deferred count=%1 reason=refresh_budget").arg(deferred));
    }
    for (ICalendarItems& items : read) {
        std::move(items.events.begin(), items.events.end(), std::back_inserter(pass.items.events));
        std::move(items.reminders.begin(), items.reminders.end(), std::back_inserter(pass.items.reminders));
    }
    read.clear();
    pass.stopped = pass.stopped || stop.load();
    // A large file leaves much memory free but kept by the allocator (its text, libical's
    // components, the items of a file cut): it goes back to the system now, not at the next
    // refresh. A stopped reading leaves it to the process's end.
    if (!pass.stopped) {
        releaseFreeMemory();
    }
    return pass;
}

bool ICalCalendarStore::readFile(const QString& path, const QString& calendarTitle, int order,
                                 const SkippedSources& known, const ICalendarReader& reader,
                                 const QDateTime& start, const QDateTime& end,
                                 std::optional<std::chrono::steady_clock::time_point> deadline,
                                 const std::atomic<bool>& stop, Pass& pass, ICalendarItems& items,
                                 QStringList& logLines)
{
    const QFileInfo info(path);
    const SkippedSource now{info.size(), info.lastModified(), {}, start, order};
    const auto earlier = known.constFind(path);
    if (earlier != known.cend() && !isLookedAtAgain(earlier->reason) && earlier->size == now.size &&
        earlier->modified == now.modified &&
        (earlier->reason != kTooManyItems || earlier->windowStart == start)) {
        // Unchanged: said once already. Too many items for one day says nothing of another.
        SkippedSource kept = *earlier;
        kept.order = order;
        pass.skipped.insert(path, kept);
        return false;
    }
    auto skip = [&](const QString& reason, bool remember) {
        logLines.append(skippedLine(path, reason));
        if (remember) {
            SkippedSource skipped = now;
            skipped.reason = reason;
            pass.skipped.insert(path, skipped);
        }
    };
    // Opened only when it is a plain file, without waiting, and read only when what was opened
    // is one: a FIFO put in the file's place after it was listed does not hold up the refresh.
    const PlainFile::Contents file = PlainFile::read(path, kMaxFileBytes);
    if (file.kind != PlainFile::Kind::Plain) {
        // A link to nothing is a file not found, to the user.
        const QString reason = file.kind == PlainFile::Kind::Missing || file.errorNumber == ENOENT ? kNotFound
                               : file.kind == PlainFile::Kind::NotPlain ? kNotPlainFile
                                                                        : kUnreadable;
        // Named until it can be read; said in the log when it becomes so.
        if (earlier == known.cend() || earlier->reason != reason) {
            logLines.append(skippedLine(path, reason));
        }
        SkippedSource skipped = now;
        skipped.reason = reason;
        pass.skipped.insert(path, skipped);
        return false;
    }
    if (file.tooLarge) {
        skip(QStringLiteral("too_large"), true);
        return false;
    }
    const QByteArray& data = file.bytes;
    // The refresh's budget ends this file's own when it comes first.
    const bool refreshEndsFirst = deadline && *deadline < reader.clock()() + reader.limits().textBudget;
    ICalendarReadResult result = reader.read(data, start, end, calendarTitle, &stop, deadline);
    if (result.refusal == QStringLiteral("stopped")) {
        pass.stopped = true;
        return true;
    }
    if (!result.items && result.refusal == QStringLiteral("time_budget") && refreshEndsFirst) {
        // Not the file's fault: it is read again next time, after the others.
        logLines.append(QStringLiteral("calendar_import_source_cut source=%1 reason=refresh_budget")
                            .arg(sourceReference(path)));
        pass.cut.insert(path);
        return true;
    }
    if (!result.items) {
        skip(result.refusal, true);
        return true;
    }
    if (result.items->cutRecurrences > 0) {
        logLines.append(QStringLiteral("calendar_import_recurrences_cut source=%1 count=%2")
                            .arg(sourceReference(path))
                            .arg(result.items->cutRecurrences));
    }
    if (result.items->unreadableParts > 0) {
        logLines.append(QStringLiteral("calendar_import_unreadable_dropped source=%1 count=%2")
                            .arg(sourceReference(path))
                            .arg(result.items->unreadableParts));
    }
    items = std::move(*result.items);
    return true;
}

} // namespace vellomark
