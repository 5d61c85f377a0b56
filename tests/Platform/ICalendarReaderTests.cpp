#include "Platform/ICalCalendarStore.h"
#include "Platform/ICalendarReader.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vellomark;

namespace {

const QTimeZone kBerlin{QByteArrayLiteral("Europe/Berlin")};

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(VELLOMARK_SOURCE_DIR "/tests/Platform/calendar/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The local day `date` in Berlin as a window.
std::pair<QDateTime, QDateTime> berlinDay(QDate date)
{
    return {date.startOfDay(kBerlin).toUTC(), date.addDays(1).startOfDay(kBerlin).toUTC()};
}

ICalendarItems read(const char* name, QDate day)
{
    const auto [start, end] = berlinDay(day);
    std::optional<ICalendarItems> items =
        ICalendarReader(kBerlin).read(fixture(name), start, end, QStringLiteral("file"));
    EXPECT_TRUE(items.has_value());
    return items.value_or(ICalendarItems{});
}

QDateTime utc(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), QTimeZone::utc());
}

QStringList titles(const std::vector<CalendarEvent>& events)
{
    QStringList out;
    for (const CalendarEvent& event : events) {
        out.append(event.title.value_or(QString()));
    }
    return out;
}

TEST(ICalendarReaderTest, AWeeklyEventHonoursItsDeletedAndMovedOccurrencesInItsOwnTimeZone)
{
    // 10 March: its own occurrence is deleted, the one of 3 March was moved to 16:00 here.
    const ICalendarItems tenth = read("weekly.ics", QDate(2026, 3, 10));
    ASSERT_EQ(tenth.events.size(), 1u);
    EXPECT_EQ(tenth.events[0].title, QStringLiteral("Weekly sync (moved)"));
    EXPECT_EQ(tenth.events[0].calendarItemIdentifier, QStringLiteral("weekly-sync"));
    EXPECT_EQ(tenth.events[0].startDate, utc(3, 10, 15));
    EXPECT_EQ(tenth.events[0].endDate, utc(3, 10, 16));
    EXPECT_EQ(tenth.events[0].calendarTitle, QStringLiteral("Team"));

    EXPECT_TRUE(read("weekly.ics", QDate(2026, 3, 3)).events.empty());
    // After the change to summer time 10:00 in the calendar's zone is 08:00 UTC.
    const ICalendarItems thirtyFirst = read("weekly.ics", QDate(2026, 3, 31));
    ASSERT_EQ(thirtyFirst.events.size(), 1u);
    EXPECT_EQ(thirtyFirst.events[0].startDate, utc(3, 31, 8));
}

TEST(ICalendarReaderTest, TheDayTheClocksChangeIsTwentyThreeHoursLongInTheSystemZone)
{
    const ICalendarItems items = read("dst.ics", QDate(2026, 3, 29));
    ASSERT_EQ(titles(items.events), (QStringList{QStringLiteral("Standup"), QStringLiteral("Late call")}));
    EXPECT_EQ(items.events[0].startDate, utc(3, 29, 7));
    EXPECT_EQ(items.events[0].endDate, utc(3, 29, 7, 15));
    EXPECT_EQ(items.events[1].startDate, utc(3, 29, 21, 30));
    // The day before, still in winter time.
    const ICalendarItems before = read("dst.ics", QDate(2026, 3, 28));
    ASSERT_EQ(before.events.size(), 1u);
    EXPECT_EQ(before.events[0].startDate, utc(3, 28, 8));
}

TEST(ICalendarReaderTest, ReadsTheEventsAndToDosOfOneDay)
{
    const ICalendarItems items = read("day.ics", QDate(2026, 3, 10));
    EXPECT_EQ(titles(items.events),
              (QStringList{QStringLiteral("Night shift"), QStringLiteral("Holiday"), QStringLiteral("Trip"),
                           QStringLiteral("Cancelled lunch"), QStringLiteral("No identifier"),
                           QStringLiteral("Extra days")}));
    std::map<QString, CalendarEvent> byTitle;
    for (const CalendarEvent& event : items.events) {
        byTitle[event.title.value_or(QString())] = event;
    }
    // Floating times are local: yesterday 22:00 to today 02:00 overlaps today.
    EXPECT_EQ(byTitle["Night shift"].startDate, utc(3, 9, 21));
    EXPECT_EQ(byTitle["Night shift"].endDate, utc(3, 10, 1));
    EXPECT_FALSE(byTitle["Night shift"].isAllDay);
    // All-day events run from local midnight to local midnight.
    EXPECT_TRUE(byTitle["Holiday"].isAllDay);
    EXPECT_EQ(byTitle["Holiday"].startDate, utc(3, 9, 23));
    EXPECT_EQ(byTitle["Holiday"].endDate, utc(3, 10, 23));
    EXPECT_EQ(byTitle["Trip"].startDate, utc(3, 8, 23));
    EXPECT_TRUE(byTitle["Cancelled lunch"].isCancelled);
    EXPECT_TRUE(byTitle["No identifier"].calendarItemIdentifier.isEmpty());
    EXPECT_EQ(byTitle["No identifier"].calendarTitle, QStringLiteral("file"));
    EXPECT_EQ(byTitle["Extra days"].startDate, utc(3, 10, 8));
    EXPECT_EQ(byTitle["Extra days"].endDate, utc(3, 10, 9));

    ASSERT_EQ(items.reminders.size(), 2u);
    EXPECT_EQ(items.reminders[0].title, QStringLiteral("Pay rent"));
    EXPECT_EQ(items.reminders[0].dueDate, (CalendarDueDate{QDate(2026, 3, 10), std::nullopt}));
    EXPECT_EQ(items.reminders[1].title, QStringLiteral("Call back"));
    EXPECT_EQ(items.reminders[1].dueDate, (CalendarDueDate{QDate(2026, 3, 10), utc(3, 10, 15)}));
}

TEST(ICalendarReaderTest, TextThatIsNotICalendarGivesNothing)
{
    const auto [start, end] = berlinDay(QDate(2026, 3, 10));
    const ICalendarReader reader(kBerlin);
    for (const QByteArray& text :
         {QByteArray("hello"), QByteArray(), QByteArray("BEGIN:VCARD\r\nEND:VCARD\r\n"),
          QByteArray("BEGIN:VCALENDAR\r\n\0\r\n", 20)}) {
        EXPECT_FALSE(reader.read(text, start, end, {}).has_value()) << text.toStdString();
    }
    // A rule without an end is cut after the window, however far back it started.
    const QByteArray endless(
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nSUMMARY:Tick\r\n"
        "DTSTART:19000101T000000Z\r\nRRULE:FREQ=MINUTELY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    const std::optional<ICalendarItems> items = reader.read(endless, start, end, {});
    ASSERT_TRUE(items.has_value());
    EXPECT_LE(items->events.size(), 1440u);
}

class ICalCalendarStoreTest : public test::IsolatedHomeTest {
protected:
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());

    void place(const QString& path, const QByteArray& contents)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
};

TEST_F(ICalCalendarStoreTest, ReadsTheDesktopCalendarsAndAddedFoldersOfTheHome)
{
    const QString evolution = home().dataHome() + QStringLiteral("/evolution");
    place(evolution + QStringLiteral("/calendar/system/calendar.ics"), fixture("weekly.ics"));
    place(evolution + QStringLiteral("/tasks/system/tasks.ics"), fixture("day.ics"));
    place(evolution + QStringLiteral("/calendar/broken/calendar.ics"), "not a calendar");
    const QString vdir = home().path() + QStringLiteral("/vdir");
    place(vdir + QStringLiteral("/one.ics"), fixture("dst.ics"));
    CalendarAccessSettings settings(defaults);
    settings.addSource(vdir);
    settings.addSource(QStringLiteral("relative/path"));

    ICalCalendarStore store(defaults, kBerlin);
    EXPECT_EQ(store.sourcePaths().size(), 4);
    test::MemoryLogSink log;
    const auto [start, end] = berlinDay(QDate(2026, 3, 10));
    const std::vector<CalendarEvent> events = store.events(start, end);
    EXPECT_EQ(events.size(), 7u);
    std::optional<std::vector<CalendarReminder>> reminders;
    store.fetchIncompleteReminders(start, end, [&](auto fetched) { reminders = std::move(fetched); });
    ASSERT_TRUE(reminders.has_value());
    EXPECT_EQ(reminders->size(), 2u);
    // The broken file is skipped, and the log does not say which one it was.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().front(), QStringLiteral("calendar_import_source_skipped reason=not_icalendar"));
    EXPECT_EQ(log.entries().front().category, QStringLiteral("calendar-import"));
}

TEST_F(ICalCalendarStoreTest, AccessIsTheUsersAnswerAskedOnceAndKept)
{
    ICalCalendarStore store(defaults, kBerlin);
    std::optional<CalendarAccessResult> result;
    store.requestFullAccess(CalendarEntityType::Event, [&](CalendarAccessResult r) { result = r; });
    EXPECT_EQ(result, (CalendarAccessResult{false, QStringLiteral("CalendarAccessPromptUnavailable")}));

    std::function<void(bool)> pendingAnswer;
    int prompts = 0;
    store.setAccessPrompt([&](CalendarEntityType type, std::function<void(bool)> answer) {
        EXPECT_EQ(type, CalendarEntityType::Reminder);
        ++prompts;
        pendingAnswer = std::move(answer);
    });
    result.reset();
    store.requestFullAccess(CalendarEntityType::Reminder, [&](CalendarAccessResult r) { result = r; });
    EXPECT_FALSE(result.has_value());
    pendingAnswer(true);
    pendingAnswer(false); // a second answer changes nothing
    EXPECT_EQ(result, (CalendarAccessResult{true, std::nullopt}));
    EXPECT_EQ(store.authorizationStatus(CalendarEntityType::Reminder),
              CalendarAuthorizationStatus::FullAccess);
    EXPECT_EQ(store.authorizationStatus(CalendarEntityType::Event),
              CalendarAuthorizationStatus::NotDetermined);
    EXPECT_EQ(ICalCalendarStore(defaults, kBerlin).authorizationStatus(CalendarEntityType::Reminder),
              CalendarAuthorizationStatus::FullAccess);
    // Decided sources are not asked again.
    store.requestFullAccess(CalendarEntityType::Reminder, [](CalendarAccessResult) {});
    EXPECT_EQ(prompts, 1);
    CalendarAccessSettings(defaults).setAllowed(CalendarEntityType::Event, false);
    EXPECT_EQ(store.authorizationStatus(CalendarEntityType::Event), CalendarAuthorizationStatus::Denied);
}

} // namespace
