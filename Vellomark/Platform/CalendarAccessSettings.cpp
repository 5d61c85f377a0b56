/*
 * Keeps the calendar answers and the added paths in the shared user defaults and holds no copy of
 * its own, so a read sees what is stored at that moment. Answers are written and recognised by the
 * same two words; adding a path reads the whole list, extends it and writes it back.
 */
#include "Platform/CalendarAccessSettings.h"

#include <QDir>
#include <QJsonArray>
#include <QSet>

namespace vellomark {

namespace {

const QString& keyOf(CalendarEntityType type)
{
    return type == CalendarEntityType::Event ? CalendarAccessSettings::kEventsAccessKey
                                             : CalendarAccessSettings::kRemindersAccessKey;
}

} // namespace

CalendarAccessSettings::CalendarAccessSettings(std::shared_ptr<UserDefaults> defaults)
    : defaults_(std::move(defaults))
{
}

CalendarAuthorizationStatus CalendarAccessSettings::status(CalendarEntityType type) const
{
    const std::optional<QString> stored = defaults_->stringValue(keyOf(type));
    if (stored == QStringLiteral("granted")) {
        return CalendarAuthorizationStatus::FullAccess;
    }
    if (stored == QStringLiteral("denied")) {
        return CalendarAuthorizationStatus::Denied;
    }
    return CalendarAuthorizationStatus::NotDetermined;
}

void CalendarAccessSettings::setAllowed(CalendarEntityType type, bool allowed)
{
    defaults_->setString(keyOf(type), allowed ? QStringLiteral("granted") : QStringLiteral("denied"));
}

QStringList CalendarAccessSettings::addedSources() const
{
    return sourcesFrom(storedSources());
}

QJsonValue CalendarAccessSettings::storedSources() const
{
    return defaults_->value(kAddedSourcesKey);
}

QStringList CalendarAccessSettings::sourcesFrom(const QJsonValue& stored)
{
    // A value that is no array gives an empty list; an entry that is no string becomes an empty
    // path, which the absolute check drops.
    const QJsonArray values = stored.toArray();
    QStringList sources;
    sources.reserve(values.size());
    QSet<QString> seen;
    seen.reserve(values.size());
    for (const QJsonValue& value : values) {
        QString path = value.toString();
        if (QDir::isAbsolutePath(path) && !seen.contains(path)) {
            // Recorded before the move below, which may leave `path` without its text.
            seen.insert(path);
            sources.append(std::move(path));
        }
    }
    return sources;
}

void CalendarAccessSettings::addSource(const QString& path)
{
    QStringList sources = addedSources();
    // Cleaned before the comparison: "/cal/../work/" is stored as "/work", and adding "/work"
    // later changes nothing.
    const QString cleaned = QDir::cleanPath(path);
    if (!QDir::isAbsolutePath(cleaned) || sources.contains(cleaned)) {
        return;
    }
    sources.append(cleaned);
    // Stores the filtered list, so relative or repeated entries kept until now disappear here.
    defaults_->setValue(kAddedSourcesKey, QJsonArray::fromStringList(sources));
}

} // namespace vellomark
