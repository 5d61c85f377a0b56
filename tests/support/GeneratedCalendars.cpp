/*
 * Builds iCalendar text in memory, writes it where the desktop calendar is looked for, and sets
 * the application's settings so that it may read it. The builders share one UTC time format;
 * placing and allowing are separate steps that both act on the current user's folders.
 */
#include "support/GeneratedCalendars.h"

#include "Core/LocalSettingsStore.h"
#include "Platform/AppPaths.h"
#include "Platform/CalendarAccessSettings.h"
#include "Platform/UserDefaults.h"

#include <QDir>
#include <QSaveFile>

namespace vellomark::test {

namespace {

QByteArray stamp(const QDateTime& at)
{
    return at.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

} // namespace

QByteArray secondlyCalendar(int events, const QDateTime& start, int bytesPerEvent)
{
    const QByteArray begin = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Vellomark tests//Generated//EN\r\n";
    QByteArray text;
    // Widening before the multiplication keeps large sizes out of int range trouble: 10,000,000
    // events of 300 bytes reserve about 3.6 billion.
    text.reserve(begin.size() + static_cast<qsizetype>(events) * (bytesPerEvent + 64) + 32);
    text += begin;
    const QByteArray dtstart = stamp(start);
    for (int i = 0; i < events; ++i) {
        QByteArray event = "BEGIN:VEVENT\r\nUID:generated-" + QByteArray::number(i) +
                           "@example.org\r\nSUMMARY:Generated tick " + QByteArray::number(i) +
                           "\r\nDTSTART:" + dtstart + "\r\nRRULE:FREQ=SECONDLY\r\n";
        // Filler brings an event close to the asked size. With 130 bytes so far and 300 asked,
        // room is 142, and the DESCRIPTION and END lines bring the event to 298. Without room the
        // event simply stays longer than asked.
        const qsizetype room = bytesPerEvent - event.size() - 14 - 14;
        if (room > 0) {
            event += "DESCRIPTION:" + QByteArray(room, 'x') + "\r\n";
        }
        text += event + "END:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

QByteArray calendarEvent(const QByteArray& uid, const QString& title, const QDateTime& start)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + title.toUtf8() + "\r\nDTSTART:" + stamp(start) +
           "\r\nDTEND:" + stamp(start.addSecs(3600)) + "\r\nEND:VEVENT\r\n";
}

QString placeDesktopCalendar(const QString& name, const QByteArray& contents)
{
    const QString folder = AppPaths::userDataHome() + QStringLiteral("/evolution/calendar/") + name;
    if (!QDir().mkpath(folder)) {
        return {};
    }
    QSaveFile file(folder + QStringLiteral("/calendar.ics"));
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier calendar
    // as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.flush() ||
        !file.commit()) {
        return {};
    }
    return file.fileName();
}

void allowCalendarsWithoutQuestions()
{
    auto defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    defaults->setBool(SettingsKey::kOnboardingCompleted, true);
    CalendarAccessSettings settings(defaults);
    settings.setAllowed(CalendarEntityType::Event, true);
    settings.setAllowed(CalendarEntityType::Reminder, true);
}

} // namespace vellomark::test
