#include "Platform/ICalCalendarStore.h"

#include "BundleInfo.h"
#include "Platform/AppPaths.h"
#include "Platform/LogSink.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iterator>
#include <memory>
#include <mutex>

namespace vellomark {

namespace {

// libical keeps some state of its own: one read at a time in the whole process.
std::mutex& readingLock()
{
    static std::mutex lock;
    return lock;
}

QString skippedLine(const QString& path, const QString& reason)
{
    return QStringLiteral("calendar_import_source_skipped source=%1 reason=%2")
        .arg(ICalCalendarStore::sourceReference(path), reason);
}

// The files of a vdir folder, sorted by name, at most kMaxFilesPerFolder.
QStringList folderFiles(const QString& folder, QStringList& logLines)
{
    QStringList files;
    const QDir dir(folder);
    for (const QFileInfo& entry :
         dir.entryInfoList({QStringLiteral("*.ics")}, QDir::Files | QDir::Readable, QDir::Name)) {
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
            if (QFileInfo(file).isFile()) {
                files.append(file);
            }
        }
    }
    return files;
}

QStringList ICalCalendarStore::sourcePaths() const
{
    QStringList paths = desktopCalendarFiles();
    for (const QString& added : settings_.addedSources()) {
        if (!paths.contains(added)) {
            paths.append(added);
        }
    }
    return paths;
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
    if (sourcePaths().isEmpty()) {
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
    readers_->start([this, receiver, paths = sourcePaths(), known = skipped_, reader = reader_, start, end,
                     stop = stop_, generation = generation_, ready = std::move(ready)]() mutable {
        Pass pass = readSources(paths, known, reader, start, end, *stop);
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
        accept(readSources(sourcePaths(), skipped_, reader_, start, end, *stop_), start, end, generation_);
    }
    if (!cached_ || cached_->start != start || cached_->end != end) {
        cached_ = Cached{start, end, {}}; // a stopped read: nothing
    }
    return cached_->items;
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
    if (generation == generation_) {
        cached_ = Cached{start, end, std::move(pass.items)};
    }
}

ICalCalendarStore::Pass ICalCalendarStore::readSources(const QStringList& paths, const SkippedSources& known,
                                                       const ICalendarReader& reader, const QDateTime& start,
                                                       const QDateTime& end, const std::atomic<bool>& stop)
{
    const std::lock_guard lock(readingLock());
    Pass pass;
    for (const QString& path : paths) {
        if (stop.load()) {
            pass.stopped = true;
            break;
        }
        const QFileInfo info(path);
        if (info.isDir()) {
            for (const QString& file : folderFiles(path, pass.logLines)) {
                readFile(file, info.fileName(), known, reader, start, end, stop, pass);
            }
        } else if (info.exists()) {
            // A desktop calendar is named after its folder, an added file after itself.
            const bool desktop = info.fileName() == QStringLiteral("calendar.ics") ||
                                 info.fileName() == QStringLiteral("tasks.ics");
            readFile(path, desktop ? info.dir().dirName() : info.completeBaseName(), known, reader, start,
                     end, stop, pass);
        }
    }
    pass.stopped = pass.stopped || stop.load();
    return pass;
}

void ICalCalendarStore::readFile(const QString& path, const QString& calendarTitle,
                                 const SkippedSources& known, const ICalendarReader& reader,
                                 const QDateTime& start, const QDateTime& end, const std::atomic<bool>& stop,
                                 Pass& pass)
{
    const QFileInfo info(path);
    const SkippedSource now{info.size(), info.lastModified(), {}};
    if (const auto earlier = known.constFind(path);
        earlier != known.cend() && earlier->size == now.size && earlier->modified == now.modified) {
        pass.skipped.insert(path, *earlier); // unchanged: said once already
        return;
    }
    auto skip = [&](const QString& reason, bool remember) {
        pass.logLines.append(skippedLine(path, reason));
        if (remember) {
            pass.skipped.insert(path, SkippedSource{now.size, now.modified, reason});
        }
    };
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        skip(QStringLiteral("unreadable"), false);
        return;
    }
    const QByteArray data = file.size() > kMaxFileBytes ? QByteArray() : file.read(kMaxFileBytes + 1);
    if (file.size() > kMaxFileBytes || data.size() > kMaxFileBytes) {
        skip(QStringLiteral("too_large"), true);
        return;
    }
    ICalendarReadResult result = reader.read(data, start, end, calendarTitle, &stop);
    if (result.refusal == QStringLiteral("stopped")) {
        pass.stopped = true;
        return;
    }
    if (!result.items) {
        skip(result.refusal, true);
        return;
    }
    if (result.items->cutRecurrences > 0) {
        pass.logLines.append(QStringLiteral("calendar_import_recurrences_cut source=%1 count=%2")
                                 .arg(sourceReference(path))
                                 .arg(result.items->cutRecurrences));
    }
    ICalendarItems& items = *result.items;
    std::move(items.events.begin(), items.events.end(), std::back_inserter(pass.items.events));
    std::move(items.reminders.begin(), items.reminders.end(), std::back_inserter(pass.items.reminders));
}

} // namespace vellomark
