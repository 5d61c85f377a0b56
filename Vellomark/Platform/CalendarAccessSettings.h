#pragma once

#include "Platform/CalendarStore.h"
#include "Platform/UserDefaults.h"

#include <QJsonValue>
#include <QStringList>

#include <memory>

namespace vellomark {

// The user's calendar choices, kept in the user defaults: whether events and reminders may
// be read (each given or refused once in the application, and changed there later) and
// the calendar files and folders the user added besides the desktop's own calendars.
class CalendarAccessSettings {
public:
    static inline const QString kEventsAccessKey = QStringLiteral("calendarImport.access.events");
    static inline const QString kRemindersAccessKey = QStringLiteral("calendarImport.access.reminders");
    static inline const QString kAddedSourcesKey = QStringLiteral("calendarImport.sources");

    explicit CalendarAccessSettings(std::shared_ptr<UserDefaults> defaults);

    // FullAccess or Denied once the user answered; NotDetermined before (and for a stored
    // value that is not one of the two answers).
    CalendarAuthorizationStatus status(CalendarEntityType type) const;
    void setAllowed(CalendarEntityType type, bool allowed);

    // The absolute paths the user added, in the order added.
    QStringList addedSources() const;
    // The stored list of added sources as it is kept, read without going through it: a long
    // list is read off the calling thread with sourcesFrom().
    QJsonValue storedSources() const;
    // The absolute paths in a stored list, each once, in the order added; linear in the list.
    static QStringList sourcesFrom(const QJsonValue& stored);
    // Adds an absolute path once; relative paths and repeats change nothing.
    void addSource(const QString& path);

private:
    std::shared_ptr<UserDefaults> defaults_;
};

} // namespace vellomark
