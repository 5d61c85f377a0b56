#include "Platform/ICalCalendarStore.h"

#include "BundleInfo.h"
#include "Platform/AppPaths.h"
#include "Platform/LogSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iterator>
#include <memory>

namespace vellomark {

namespace {

void logSkipped(const QString& reason)
{
    LogSink::current().write(LogLevel::Error, QString::fromLatin1(bundle::kIdentifier),
                             QStringLiteral("calendar-import"),
                             QStringLiteral("calendar_import_source_skipped reason=") + reason);
}

// The files of a vdir folder, sorted by name, at most kMaxFilesPerFolder.
QStringList folderFiles(const QString& folder)
{
    QStringList files;
    const QDir dir(folder);
    for (const QFileInfo& entry :
         dir.entryInfoList({QStringLiteral("*.ics")}, QDir::Files | QDir::Readable, QDir::Name)) {
        if (files.size() >= ICalCalendarStore::kMaxFilesPerFolder) {
            logSkipped(QStringLiteral("too_many_files"));
            break;
        }
        files.append(entry.filePath());
    }
    return files;
}

} // namespace

ICalCalendarStore::ICalCalendarStore(std::shared_ptr<UserDefaults> defaults, QTimeZone localZone)
    : settings_(std::move(defaults)), reader_(std::move(localZone))
{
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
        completion({false, QStringLiteral("CalendarAccessPromptUnavailable")});
        return;
    }
    auto pending = std::make_shared<std::function<void(CalendarAccessResult)>>(std::move(completion));
    prompt_(type, [settings = settings_, type, pending](bool allowed) mutable {
        if (!*pending) {
            return; // answered already
        }
        settings.setAllowed(type, allowed);
        const auto completion = std::exchange(*pending, nullptr);
        completion({allowed, std::nullopt});
    });
}

void ICalCalendarStore::reset()
{
    cached_.reset();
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
    if (cached_ && cached_->start == start && cached_->end == end) {
        return cached_->items;
    }
    Cached fresh{start, end, {}};
    for (const QString& path : sourcePaths()) {
        const QFileInfo info(path);
        if (info.isDir()) {
            for (const QString& file : folderFiles(path)) {
                readFile(file, info.fileName(), start, end, fresh.items);
            }
        } else if (info.exists()) {
            // A desktop calendar is named after its folder, an added file after itself.
            const bool desktop = info.fileName() == QStringLiteral("calendar.ics") ||
                                 info.fileName() == QStringLiteral("tasks.ics");
            readFile(path, desktop ? info.dir().dirName() : info.completeBaseName(), start, end, fresh.items);
        }
    }
    cached_ = std::move(fresh);
    return cached_->items;
}

void ICalCalendarStore::readFile(const QString& path, const QString& calendarTitle, const QDateTime& start,
                                 const QDateTime& end, ICalendarItems& into) const
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        logSkipped(QStringLiteral("unreadable"));
        return;
    }
    if (file.size() > kMaxFileBytes) {
        logSkipped(QStringLiteral("too_large"));
        return;
    }
    const QByteArray data = file.read(kMaxFileBytes + 1);
    if (data.size() > kMaxFileBytes) {
        logSkipped(QStringLiteral("too_large"));
        return;
    }
    std::optional<ICalendarItems> items = reader_.read(data, start, end, calendarTitle);
    if (!items) {
        logSkipped(QStringLiteral("not_icalendar"));
        return;
    }
    std::move(items->events.begin(), items->events.end(), std::back_inserter(into.events));
    std::move(items->reminders.begin(), items->reminders.end(), std::back_inserter(into.reminders));
}

} // namespace vellomark
