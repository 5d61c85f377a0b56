#include "Platform/ICalCalendarStore.h"
#include "Platform/ICalendarReader.h"
#include "support/FifoInPlace.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>
#include <link.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace vellomark;

namespace vellomark {
// How a test failure shows a calendar left out.
void PrintTo(const CalendarSkippedSource& source, std::ostream* out)
{
    *out << source.name.toStdString() << " (" << static_cast<int>(source.reason) << ") at "
         << source.path.toStdString();
}
} // namespace vellomark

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

ICalendarItems read(const char* name, QDate day, const QTimeZone& zone = kBerlin)
{
    const QDateTime start = day.startOfDay(zone).toUTC();
    const QDateTime end = day.addDays(1).startOfDay(zone).toUTC();
    ICalendarReadResult result =
        ICalendarReader(zone).read(fixture(name), start, end, QStringLiteral("file"));
    EXPECT_TRUE(result.items.has_value()) << name << " refused: " << result.refusal.toStdString();
    return result.items.value_or(ICalendarItems{});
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

// Whether a library whose file name contains `name` is mapped into this process.
bool libraryMapped(const char* name)
{
    bool found = false;
    std::pair<const char*, bool*> wanted(name, &found);
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* wanted = static_cast<std::pair<const char*, bool*>*>(data);
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, wanted->first) != nullptr) {
                *wanted->second = true;
            }
            return 0;
        },
        &wanted);
    return found;
}

// libical comes with the first text read (most starts read none), not with the program or
// a reader made at start-up; a text refused by its shape does not bring it either.
// A clock that never moves: what a text gives then does not depend on how busy the machine
// is (the budgets are tested with clocks of their own).
std::chrono::steady_clock::time_point frozen()
{
    return {};
}

TEST(ICalendarReaderTest, LibicalIsLoadedWithTheFirstTextThatIsParsed)
{
    const ICalendarReader reader(kBerlin, {}, &frozen);
    EXPECT_FALSE(libraryMapped("libical"));
    const auto [start, end] = berlinDay(QDate(2026, 3, 10));
    EXPECT_EQ(reader.read("BEGIN:VCALENDAR\r\nX-LONG:" + QByteArray(300 * 1024, 'x'), start, end, {}).refusal,
              QStringLiteral("line_too_long"));
    EXPECT_FALSE(libraryMapped("libical"));

    const ICalendarReadResult result = reader.read(fixture("weekly.ics"), start, end, {});
    EXPECT_TRUE(result.items.has_value()) << result.refusal.toStdString();
    EXPECT_TRUE(libraryMapped("libical"));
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
    const ICalendarReader reader(kBerlin, {}, &frozen);
    for (const QByteArray& text :
         {QByteArray("hello"), QByteArray(), QByteArray("BEGIN:VCARD\r\nEND:VCARD\r\n"),
          QByteArray("BEGIN:VC\0RD\r\nEND:VCARD\r\n", 24)}) {
        const ICalendarReadResult result = reader.read(text, start, end, {});
        EXPECT_FALSE(result.items.has_value()) << text.toStdString();
        EXPECT_EQ(result.refusal, QStringLiteral("not_icalendar")) << text.toStdString();
    }
    // A rule without an end is cut after the window, however far back it started.
    const QByteArray endless(
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nSUMMARY:Tick\r\n"
        "DTSTART:19000101T000000Z\r\nRRULE:FREQ=MINUTELY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    const std::optional<ICalendarItems> items = reader.read(endless, start, end, {}).items;
    ASSERT_TRUE(items.has_value());
    EXPECT_LE(items->events.size(), 1440u);
}

// A NUL byte (which libical cannot read past) costs only the property or the component that
// holds it: the other events of the file are read. Components are followed by their depth,
// so a byte that spoils the name on a BEGIN line leaves out that component alone, and one on
// the calendar's own BEGIN or END line leaves out nothing but that line.
TEST(ICalendarReaderTest, ANulByteLeavesOutOnlyWhatHoldsIt)
{
    const auto event = [](const QByteArray& uid, const QByteArray& summary, const QByteArray& hour) {
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + summary + "\r\nDTSTART:20260310T" + hour +
               "0000Z\r\nDTEND:20260310T" + hour + "3000Z\r\nEND:VEVENT\r\n";
    };
    const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + event("a", "Standup", "08") +
                            event("b", "Lunch", "12") + event("c", "Review", "16") + "END:VCALENDAR\r\n";
    const QByteArray nul("\0", 1);
    const QStringList all{"Standup", "Lunch", "Review"};
    const QStringList withoutLunch{"Standup", "Review"};
    struct Case {
        const char* name;
        // The one change to the text: the first `from` becomes `to`.
        QByteArray from;
        QByteArray to;
        QStringList titles;
    };
    const Case cases[] = {
        {"in a title", "SUMMARY:Lunch", "SUMMARY:Lun" + nul + "ch", {"Standup", "", "Review"}},
        {"in a folded description", "SUMMARY:Lunch\r\n",
         "SUMMARY:Lunch\r\nDESCRIPTION:Soup\r\n and" + nul + " bread\r\n", all},
        {"in the start", "DTSTART:20260310T12", "DTSTART:20260310T1" + nul + "2", withoutLunch},
        {"in the BEGIN line", "BEGIN:VEVENT\r\nUID:b", "BEGIN:VEV" + nul + "ENT\r\nUID:b", withoutLunch},
        {"in place of a letter of BEGIN", "BEGIN:VEVENT\r\nUID:b", "B" + nul + "GIN:VEVENT\r\nUID:b",
         withoutLunch},
        {"in place of a letter of the name", "BEGIN:VEVENT\r\nUID:b", "BEGIN:VEVE" + nul + "T\r\nUID:b",
         withoutLunch},
        {"in place of the colon", "BEGIN:VEVENT\r\nUID:b", "BEGIN" + nul + "VEVENT\r\nUID:b", withoutLunch},
        {"in the END line", "Lunch\r\nDTSTART:20260310T120000Z\r\nDTEND:20260310T123000Z\r\nEND:VEVENT",
         "Lunch\r\nDTSTART:20260310T120000Z\r\nDTEND:20260310T123000Z\r\nEND:VEVENT" + nul, withoutLunch},
        {"in place of a letter of END",
         "Lunch\r\nDTSTART:20260310T120000Z\r\nDTEND:20260310T123000Z\r\nEND:VEVENT",
         "Lunch\r\nDTSTART:20260310T120000Z\r\nDTEND:20260310T123000Z\r\nE" + nul + "D:VEVENT", withoutLunch},
        {"in the calendar's BEGIN line", "BEGIN:VCALENDAR", "BEGIN:VCALEN" + nul + "DAR", all},
        {"in place of a letter of the calendar's BEGIN", "BEGIN:VCALENDAR", "B" + nul + "GIN:VCALENDAR", all},
        {"in place of a letter of the calendar's name", "BEGIN:VCALENDAR", "BEGIN:VCALE" + nul + "DAR", all},
        {"in the calendar's END line", "END:VCALENDAR", "END:VCALEN" + nul + "AR", all},
        {"in place of a letter of the calendar's END", "END:VCALENDAR", "EN" + nul + ":VCALENDAR", all},
    };
    const auto [start, end] = berlinDay(QDate(2026, 3, 10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(text.contains(c.from));
        const QByteArray broken = QByteArray(text).replace(text.indexOf(c.from), c.from.size(), c.to);
        const ICalendarReadResult result = ICalendarReader(kBerlin, {}, &frozen).read(broken, start, end, {});
        ASSERT_TRUE(result.items.has_value()) << result.refusal.toStdString();
        EXPECT_EQ(titles(result.items->events), c.titles);
        EXPECT_EQ(result.items->unreadableParts, 1);
    }
    // A calendar whose own lines hold the byte and nothing else is an empty calendar; a file
    // whose outermost component cannot be told is not one.
    const ICalendarReader reader(kBerlin, {}, &frozen);
    const ICalendarReadResult empty =
        reader.read(QByteArray("BEGIN:VCALEN\0DAR\r\nEND:VCALENDAR\r\n", 32), start, end, {});
    ASSERT_TRUE(empty.items.has_value()) << empty.refusal.toStdString();
    EXPECT_TRUE(empty.items->events.empty());
    EXPECT_EQ(empty.items->unreadableParts, 1);
    for (const QByteArray& notCalendar :
         {QByteArray("BEGIN:VCA\0D\r\nFN:Ann\r\nEND:VCARD\r\n", 32),
          "BEGIN:VCALEN" + nul + nul + "AR\r\n" + event("a", "Standup", "08") + "END:VCALENDAR\r\n"}) {
        EXPECT_EQ(reader.read(notCalendar, start, end, {}).refusal, QStringLiteral("not_icalendar"));
    }
}

// A calendar whose one event sits `depth` components deep.
QByteArray nested(int depth, const QByteArray& begin = "BEGIN:X\r\n")
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    text.reserve(depth * (begin.size() + 8) + 200);
    for (int i = 0; i < depth; ++i) {
        text += begin;
    }
    text += "BEGIN:VEVENT\r\nUID:inner\r\nSUMMARY:Inner\r\nDTSTART:20260310T090000Z\r\nEND:VEVENT\r\n";
    for (int i = 0; i < depth; ++i) {
        text += "END:X\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

QByteArray oneEvent(const QByteArray& lines)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\nSUMMARY:X\r\n" + lines +
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

TEST(ICalendarReaderTest, HostileTextsAreRefusedOrReadWithinTheirLimits)
{
    QByteArray folded = "DTSTART:20260310T090000Z\r\nDESCRIPTION:";
    for (int i = 0; i < 16'000; ++i) {
        folded += QByteArray(70, 'x') + "\r\n ";
    }
    QByteArray manyComponents = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i <= 50'000; ++i) {
        manyComponents += "BEGIN:VEVENT\r\nEND:VEVENT\r\n";
    }
    manyComponents += "END:VCALENDAR\r\n";
    QStringList flood;
    for (int i = 0; i < 24; ++i) {
        flood.append(QStringLiteral("Flood"));
    }
    struct Case {
        const char* name;
        QByteArray text;
        QString refusal;
        QStringList titles;
    };
    const Case cases[] = {
        {"300,000 nested components", nested(300'000), QStringLiteral("too_deep"), {}},
        {"the nested fixture", fixture("hostile-nested.ics"), QStringLiteral("too_deep"), {}},
        {"nesting behind folded lines", nested(40, "BEGIN:\r\n X\r\n"), QStringLiteral("too_deep"), {}},
        {"nesting behind unmatched ends", nested(40, "BEGIN:X\r\nEND:Y\r\n"), QStringLiteral("too_deep"), {}},
        {"a line of 300 KiB",
         oneEvent("DTSTART:20260310T090000Z\r\nDESCRIPTION:" + QByteArray(300 * 1024, 'x') + "\r\n"),
         QStringLiteral("line_too_long"),
         {}},
        {"a folded property of over 1 MiB", oneEvent(folded + "\r\n"), QStringLiteral("line_too_long"), {}},
        {"50,001 components", manyComponents, QStringLiteral("too_many_components"), {}},
        {"rules whose days never come", fixture("hostile-never.ics"), {}, {QStringLiteral("Real")}},
        {"a time zone that changes every minute", fixture("hostile-zone.ics"), {}, {QStringLiteral("Zoned")}},
        {"a rule for every second", fixture("hostile-flood.ics"), {}, flood},
        {"16 nested components", nested(13), {}, {}},
    };
    const auto [start, end] = berlinDay(QDate(2026, 3, 10));
    const ICalendarReader reader(kBerlin, {}, &frozen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ICalendarReadResult result = reader.read(c.text, start, end, {});
        EXPECT_EQ(result.refusal, c.refusal);
        EXPECT_EQ(result.items.has_value(), c.refusal.isEmpty());
        if (result.items && !c.titles.isEmpty()) {
            EXPECT_EQ(titles(result.items->events), c.titles);
        }
    }
    // The zone that runs away is dropped and its name read from the zone database.
    const ICalendarItems zoned = *reader.read(fixture("hostile-zone.ics"), start, end, {}).items;
    ASSERT_EQ(zoned.events.size(), 1u);
    EXPECT_EQ(zoned.events[0].startDate, utc(3, 10, 8));
    // Every second of today would be an occurrence: the first ones of the day are kept.
    const ICalendarItems flooded = *reader.read(fixture("hostile-flood.ics"), start, end, {}).items;
    ASSERT_EQ(flooded.events.size(), 24u);
    EXPECT_EQ(flooded.events.front().startDate, start);
    EXPECT_EQ(flooded.events.back().startDate, start.addSecs(23));
    // A counted rule far older than the window would take too many steps to reach it.
    const ICalendarItems counted =
        *reader
             .read(oneEvent("DTSTART:19900101T000000Z\r\nRRULE:FREQ=SECONDLY;COUNT=1000000000\r\n"), start,
                   end, {})
             .items;
    EXPECT_TRUE(counted.events.empty());
    EXPECT_EQ(counted.cutRecurrences, 1);
}

// A generated calendar: `events` events that repeat every second from 08:00 UTC on 10 March
// (24 occurrences each on that day, the most an event gives), and `todos` to-dos due then.
QByteArray generated(int events, int todos = 0)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; i < events; ++i) {
        text += "BEGIN:VEVENT\r\nUID:tick-" + QByteArray::number(i) +
                "\r\nSUMMARY:Tick\r\nDTSTART:20260310T080000Z\r\nRRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\n";
    }
    for (int i = 0; i < todos; ++i) {
        text += "BEGIN:VTODO\r\nUID:todo-" + QByteArray::number(i) +
                "\r\nSUMMARY:Todo\r\nDUE:20260310T090000Z\r\nEND:VTODO\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// What one text may give for the window is bounded as a whole: a text that gives more is
// refused as soon as it does, whatever the items are.
TEST(ICalendarReaderTest, ATextThatGivesMoreItemsThanAFileMayIsRefused)
{
    const auto [start, end] = berlinDay(QDate(2026, 3, 10));
    ICalendarReadLimits limits;
    limits.maxOccurrencesPerText = 100;
    const ICalendarReader reader(kBerlin, limits, &frozen);
    const struct {
        const char* name;
        QByteArray text;
        std::optional<int> items; // nothing: refused
    } cases[] = {
        {"96 occurrences", generated(4), 96},
        {"96 occurrences and 4 to-dos", generated(4, 4), 100},
        {"96 occurrences and 5 to-dos", generated(4, 5), std::nullopt},
        {"120 occurrences", generated(5), std::nullopt},
        {"101 to-dos", generated(0, 101), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ICalendarReadResult result = reader.read(c.text, start, end, {});
        if (c.items) {
            ASSERT_TRUE(result.items.has_value()) << result.refusal.toStdString();
            EXPECT_EQ(static_cast<int>(result.items->events.size() + result.items->reminders.size()),
                      *c.items);
        } else {
            EXPECT_FALSE(result.items.has_value());
            EXPECT_EQ(result.refusal, QStringLiteral("too_many_occurrences"));
        }
    }
    // The application's own bound: 42 such events give 1,008 occurrences.
    EXPECT_EQ(ICalendarReader(kBerlin, {}, &frozen).read(generated(42), start, end, {}).refusal,
              QStringLiteral("too_many_occurrences"));
    EXPECT_EQ(ICalendarReader(kBerlin, {}, &frozen).read(generated(41), start, end, {}).items->events.size(),
              984u);
}

TEST(ICalendarReaderTest, AnExpansionStopsAtItsTimeBudgetAndAReadAtItsOwnOrWhenStopped)
{
    // Walked from its start in January, minute by minute, to reach today.
    const QByteArray counted = oneEvent("DTSTART:20260110T000000Z\r\nRRULE:FREQ=MINUTELY;COUNT=90000\r\n");
    const auto [start, end] = berlinDay(QDate(2026, 3, 10));
    const ICalendarItems unhurried =
        *ICalendarReader(kBerlin, {}, &frozen).read(counted, start, end, {}).items;
    EXPECT_EQ(unhurried.events.size(), 24u);
    EXPECT_EQ(unhurried.cutRecurrences, 0);

    // Each look at the clock takes a millisecond: the event's 100 ms are spent long before.
    auto ticks = std::make_shared<std::chrono::milliseconds>(0);
    auto hurried = [ticks] {
        return std::chrono::steady_clock::time_point(*ticks += std::chrono::milliseconds(1));
    };
    const ICalendarItems cut = *ICalendarReader(kBerlin, {}, hurried).read(counted, start, end, {}).items;
    EXPECT_TRUE(cut.events.empty());
    EXPECT_EQ(cut.cutRecurrences, 1);

    // Each look takes five seconds: the text's ten are spent before its events are read.
    auto slow = [ticks] { return std::chrono::steady_clock::time_point(*ticks += std::chrono::seconds(5)); };
    const ICalendarReadResult late =
        ICalendarReader(kBerlin, {}, slow).read(fixture("day.ics"), start, end, {});
    EXPECT_FALSE(late.items.has_value());
    EXPECT_EQ(late.refusal, QStringLiteral("time_budget"));

    const std::atomic<bool> stop{true};
    EXPECT_EQ(ICalendarReader(kBerlin, {}, &frozen).read(fixture("day.ics"), start, end, {}, &stop).refusal,
              QStringLiteral("stopped"));
}

TEST(ICalendarReaderTest, WallTimesOnTheDaysTheClocksChangeAreReadAsCalendarProgramsDo)
{
    const QTimeZone santiago{QByteArrayLiteral("America/Santiago")};
    struct Case {
        const char* fixture;
        QDate day;
        QTimeZone zone;
        QString title;
        QDateTime start;
    };
    // 02:30 does not exist in Berlin on 29 March: it is 03:30 summer time. 02:30 on 25 October
    // happens twice: the first one, still summer time. Santiago skips its midnight on 6 September:
    // the daily midnight event is at 01:00 that day, and not lost.
    const Case cases[] = {
        {"dst-gap.ics", QDate(2026, 3, 29), kBerlin, QStringLiteral("Zone database"), utc(3, 29, 1, 30)},
        {"dst-gap.ics", QDate(2026, 3, 29), kBerlin, QStringLiteral("Own zone"), utc(3, 29, 1, 30)},
        {"dst-gap.ics", QDate(2026, 3, 29), kBerlin, QStringLiteral("Floating"), utc(3, 29, 1, 30)},
        {"dst-gap.ics", QDate(2026, 3, 29), kBerlin, QStringLiteral("Own zone daily"), utc(3, 29, 1, 30)},
        {"dst-gap.ics", QDate(2026, 3, 28), kBerlin, QStringLiteral("Own zone daily"), utc(3, 28, 1, 30)},
        {"dst-gap.ics", QDate(2026, 10, 25), kBerlin, QStringLiteral("Twice"), utc(10, 25, 0, 30)},
        {"dst-gap.ics", QDate(2026, 10, 25), kBerlin, QStringLiteral("Twice own zone"), utc(10, 25, 0, 30)},
        {"santiago.ics", QDate(2026, 9, 6), santiago, QStringLiteral("Midnight"), utc(9, 6, 4)},
        {"santiago.ics", QDate(2026, 9, 6), santiago, QStringLiteral("Midnight zoned"), utc(9, 6, 4)},
        {"santiago.ics", QDate(2026, 9, 7), santiago, QStringLiteral("Midnight"), utc(9, 7, 3)},
        {"santiago.ics", QDate(2026, 9, 5), santiago, QStringLiteral("Midnight zoned"), utc(9, 5, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.title.toStdString() + " " +
                     c.day.toString(Qt::ISODate).toStdString());
        const ICalendarItems items = read(c.fixture, c.day, c.zone);
        std::vector<QDateTime> starts;
        for (const CalendarEvent& event : items.events) {
            if (event.title == c.title) {
                starts.push_back(event.startDate.value_or(QDateTime()));
            }
        }
        EXPECT_EQ(starts, std::vector<QDateTime>{c.start});
    }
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

    ICalCalendarStore store(defaults, kBerlin, {}, &frozen);
    EXPECT_EQ(store.sourcePaths().size(), 4);
    test::MemoryLogSink log;
    const auto [start, end] = berlinDay(QDate(2026, 3, 10));
    const std::vector<CalendarEvent> events = store.events(start, end);
    EXPECT_EQ(events.size(), 7u);
    std::optional<std::vector<CalendarReminder>> reminders;
    store.fetchIncompleteReminders(start, end, [&](auto fetched) { reminders = std::move(fetched); });
    ASSERT_TRUE(reminders.has_value());
    EXPECT_EQ(reminders->size(), 2u);
    // The broken file is skipped; the log names it by a reference that does not show its path.
    const QString broken = evolution + QStringLiteral("/calendar/broken/calendar.ics");
    const QString reference = ICalCalendarStore::sourceReference(broken);
    EXPECT_EQ(reference,
              QString::fromLatin1(
                  QCryptographicHash::hash(broken.toUtf8(), QCryptographicHash::Sha256).toHex().left(8)));
    ASSERT_EQ(log.lines().size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.lines().front(),
              QStringLiteral("calendar_import_source_skipped source=%1 reason=not_icalendar").arg(reference));
    EXPECT_EQ(log.entries().front().category, QStringLiteral("calendar-import"));
    // Unchanged, it is not read again: nothing more is said.
    store.reset();
    EXPECT_EQ(store.events(start, end).size(), 7u);
    EXPECT_EQ(log.lines().size(), 1);
}

TEST_F(ICalCalendarStoreTest, HostileFilesAreSkippedOrReadWithinTheirLimits)
{
    const QString evolution = home().dataHome() + QStringLiteral("/evolution/calendar");
    const QString deep = evolution + QStringLiteral("/deep/calendar.ics");
    place(deep, nested(300'000));
    const QString never = evolution + QStringLiteral("/never/calendar.ics");
    place(never, fixture("hostile-never.ics"));
    place(evolution + QStringLiteral("/zone/calendar.ics"), fixture("hostile-zone.ics"));
    place(evolution + QStringLiteral("/flood/calendar.ics"), fixture("hostile-flood.ics"));
    test::MemoryLogSink log;
    ICalCalendarStore store(defaults, kBerlin, {}, &frozen);
    const auto [start, end] = berlinDay(QDate(2026, 3, 10));
    // 24 occurrences of the flood (the cut), the zoned event and the real one.
    EXPECT_EQ(store.events(start, end).size(), 26u);
    // The counted rule of 1990 would take too many steps to reach today: it is cut, and said so.
    EXPECT_EQ(log.lines().join(QLatin1Char('\n')).toStdString(),
              QStringLiteral("calendar_import_source_skipped source=%1 reason=too_deep\n"
                             "calendar_import_recurrences_cut source=%2 count=1")
                  .arg(ICalCalendarStore::sourceReference(deep), ICalCalendarStore::sourceReference(never))
                  .toStdString());
}

TEST_F(ICalCalendarStoreTest, AFileWithANulByteInOneEventGivesItsOtherEventsAndCountsWhatWasLeftOut)
{
    const QString path = home().dataHome() + QStringLiteral("/evolution/calendar/system/calendar.ics");
    const QStringList all{QStringLiteral("Night shift"),   QStringLiteral("Holiday"),
                          QStringLiteral("Trip"),          QStringLiteral("Cancelled lunch"),
                          QStringLiteral("No identifier"), QStringLiteral("Extra days")};
    QStringList withoutTrip = all;
    withoutTrip.removeAll(QStringLiteral("Trip"));
    QStringList untitledTrip = all;
    untitledTrip[2] = QString();
    const struct {
        const char* name;
        // The NUL byte takes the place of the byte at `at` bytes after `where`, or is put there.
        const char* where;
        int at;
        bool replaces;
        QStringList titles;
    } cases[] = {
        {"put in the title", "SUMMARY:Trip", 9, false, untitledTrip},
        {"in place of a letter of BEGIN", "BEGIN:VEVENT\r\nUID:trip", 1, true, withoutTrip},
        {"in place of a letter of the name", "BEGIN:VEVENT\r\nUID:trip", 10, true, withoutTrip},
        {"in place of a letter of the calendar's BEGIN", "BEGIN:VCALENDAR", 3, true, all},
        {"in place of a letter of the calendar's END", "END:VCALENDAR", 8, true, all},
    };
    const auto [start, end] = berlinDay(QDate(2026, 3, 10));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = fixture("day.ics");
        const qsizetype where = text.indexOf(c.where);
        ASSERT_GE(where, 0);
        if (c.replaces) {
            text[where + c.at] = '\0';
        } else {
            text.insert(where + c.at, '\0');
        }
        place(path, text);
        test::MemoryLogSink log;
        ICalCalendarStore store(defaults, kBerlin, {}, &frozen);
        EXPECT_EQ(titles(store.events(start, end)), c.titles);
        std::optional<std::vector<CalendarReminder>> reminders;
        store.fetchIncompleteReminders(start, end, [&](auto fetched) { reminders = std::move(fetched); });
        EXPECT_EQ(reminders.value_or(std::vector<CalendarReminder>{}).size(), 2u);
        EXPECT_EQ(log.lines(),
                  QStringList{QStringLiteral("calendar_import_unreadable_dropped source=%1 count=1")
                                  .arg(ICalCalendarStore::sourceReference(path))});
    }
}

// A generated calendar costs nothing: the file that would give more items for the day than a
// file may is skipped whole as soon as it does, said once, and not read again until it
// changes; the files of one refresh together give at most what a refresh may, and a file
// that would go past it waits for the next refresh, where it is read first.
TEST_F(ICalCalendarStoreTest, AGeneratedCalendarIsSkippedWholeAndARefreshGivesAtMostItsNumberOfItems)
{
    ICalendarReadLimits limits;
    limits.maxOccurrencesPerText = 100;
    limits.maxOccurrencesPerRefresh = 150;
    const QString evolution = home().dataHome() + QStringLiteral("/evolution/calendar");
    const QString flood = evolution + QStringLiteral("/flood/calendar.ics");
    place(flood, generated(2'000));
    const QString ordinary = evolution + QStringLiteral("/system/calendar.ics");
    place(ordinary, fixture("day.ics"));
    // Each of these gives 96 items, under a file's 100: the two together are over the
    // refresh's 150 with the ordinary file's 8.
    const QString first = home().path() + QStringLiteral("/a.ics");
    const QString second = home().path() + QStringLiteral("/b.ics");
    CalendarAccessSettings settings(defaults);
    for (const QString& path : {first, second}) {
        place(path, generated(4));
        settings.addSource(path);
    }
    // Every look at the clock takes a millisecond: how often the files were looked at.
    auto looks = std::make_shared<std::atomic<qint64>>(0);
    ICalCalendarStore store(defaults, kBerlin, limits, [looks] {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(++*looks));
    });
    test::MemoryLogSink log;
    const auto [start, end] = berlinDay(QDate(2026, 3, 10));
    auto countOf = [&](const QString& title) {
        const std::vector<CalendarEvent> events = store.events(start, end);
        return std::count_if(events.cbegin(), events.cend(),
                             [&](const CalendarEvent& event) { return event.title == title; });
    };
    const QString skipped =
        QStringLiteral("calendar_import_source_skipped source=%1 reason=too_many_occurrences")
            .arg(ICalCalendarStore::sourceReference(flood));
    // The smaller files first: the ordinary one, then a.ics and b.ics (same size, in the
    // order of the sources); the flood is the largest.
    EXPECT_EQ(countOf(QStringLiteral("Tick")), 96);
    EXPECT_EQ(countOf(QStringLiteral("Trip")), 1);
    EXPECT_EQ(
        log.lines(),
        (QStringList{QStringLiteral("calendar_import_source_skipped source=%1 reason=too_many_occurrences")
                         .arg(ICalCalendarStore::sourceReference(flood)),
                     QStringLiteral("calendar_import_source_cut source=%1 reason=refresh_occurrences")
                         .arg(ICalCalendarStore::sourceReference(second))}))
        << log.lines().join(QLatin1Char('\n')).toStdString();

    // Unchanged, the flood is not read again and nothing more is said of it.
    log.clear();
    store.reset();
    const qint64 looksBefore = looks->load();
    EXPECT_EQ(countOf(QStringLiteral("Tick")), 96);
    EXPECT_FALSE(log.lines().join(QLatin1Char('\n')).contains(ICalCalendarStore::sourceReference(flood)));
    const qint64 looksUnchanged = looks->load() - looksBefore;

    // Changed, it is read again, and skipped again.
    QFile file(flood);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QFileInfo(flood).lastModified().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    log.clear();
    store.reset();
    const qint64 looksBeforeChanged = looks->load();
    EXPECT_EQ(countOf(QStringLiteral("Tick")), 96);
    EXPECT_GT(looks->load() - looksBeforeChanged, looksUnchanged);
    EXPECT_TRUE(log.lines().contains(skipped)) << log.lines().join(QLatin1Char('\n')).toStdString();
}

// Two generated calendars that fill a refresh's items between them beside a real one, larger
// than each: the real one is cut at the first refresh and read first at the next, so its
// events come in within two refreshes, and every file comes in turn after that.
TEST_F(ICalCalendarStoreTest, AFileCutByTheRefreshCapIsReadFirstNextTime)
{
    ICalendarReadLimits limits;
    limits.maxOccurrencesPerText = 100;
    limits.maxOccurrencesPerRefresh = 192;
    const QString first = home().path() + QStringLiteral("/generated-a.ics");
    const QString second = home().path() + QStringLiteral("/generated-b.ics");
    const QString real = home().dataHome() + QStringLiteral("/evolution/calendar/system/calendar.ics");
    CalendarAccessSettings settings(defaults);
    for (const QString& path : {first, second}) {
        place(path, generated(4)); // 96 items each, both together the whole cap
        settings.addSource(path);
    }
    place(real, fixture("day.ics"));
    ASSERT_GT(QFileInfo(real).size(), QFileInfo(first).size()) << "read last by its size";
    ICalCalendarStore store(defaults, kBerlin, limits, &frozen);
    test::MemoryLogSink log;
    const auto [start, end] = berlinDay(QDate(2026, 3, 10));
    auto refresh = [&] {
        store.reset();
        log.clear();
        const QStringList read = titles(store.events(start, end));
        const QStringList cut = log.lines().filter(QStringLiteral("reason=refresh_occurrences"));
        return std::pair(read, cut);
    };
    auto cutLine = [](const QString& path) {
        return QStringLiteral("calendar_import_source_cut source=%1 reason=refresh_occurrences")
            .arg(ICalCalendarStore::sourceReference(path));
    };
    const auto [firstRead, firstCut] = refresh();
    EXPECT_FALSE(firstRead.contains(QStringLiteral("Trip")));
    EXPECT_EQ(firstRead.count(QStringLiteral("Tick")), 192);
    EXPECT_EQ(firstCut, QStringList{cutLine(real)});
    const auto [secondRead, secondCut] = refresh();
    EXPECT_TRUE(secondRead.contains(QStringLiteral("Trip"))) << "the real calendar comes in";
    EXPECT_EQ(secondRead.count(QStringLiteral("Tick")), 96);
    EXPECT_EQ(secondCut, QStringList{cutLine(second)});
    // The cut one goes first each time: no file is cut twice in a row.
    const auto [thirdRead, thirdCut] = refresh();
    EXPECT_EQ(thirdCut, QStringList{cutLine(real)});
    const auto [fourthRead, fourthCut] = refresh();
    EXPECT_TRUE(fourthRead.contains(QStringLiteral("Trip")));
    EXPECT_EQ(fourthCut, QStringList{cutLine(second)});
    EXPECT_TRUE(store.skippedSources().empty()) << "a file cut is not left out";
}

// Four generated calendars that each give as many items as a file may, listed before a larger
// real one, and together more than two refreshes take: the files cut take their turns in the
// order they have waited, so the real one comes in by the third refresh, and every file is
// read at least once in any three refreshes in a row.
TEST_F(ICalCalendarStoreTest, FilesCutByTheRefreshCapComeInTheOrderTheyHaveWaited)
{
    ICalendarReadLimits limits;
    limits.maxOccurrencesPerText = 100;
    limits.maxOccurrencesPerRefresh = 192; // two generated files, and nothing more
    CalendarAccessSettings settings(defaults);
    QStringList files;
    for (const char* name : {"generated-a", "generated-b", "generated-c", "generated-d", "real"}) {
        files << home().path() + QStringLiteral("/%1.ics").arg(QLatin1String(name));
        place(files.last(), files.size() < 5 ? generated(4) : fixture("day.ics"));
        settings.addSource(files.last());
    }
    ASSERT_GT(QFileInfo(files.last()).size(), QFileInfo(files.first()).size()) << "read last by its size";
    ICalCalendarStore store(defaults, kBerlin, limits, &frozen);
    test::MemoryLogSink log;
    const auto [start, end] = berlinDay(QDate(2026, 3, 10));
    // Which files each refresh read.
    std::vector<QSet<QString>> read;
    for (int refresh = 1; refresh <= 9; ++refresh) {
        store.reset();
        log.clear();
        const QStringList titlesRead = titles(store.events(start, end));
        QSet<QString> readNow;
        for (const QString& file : std::as_const(files)) {
            if (!log.lines().contains(
                    QStringLiteral("calendar_import_source_cut source=%1 reason=refresh_occurrences")
                        .arg(ICalCalendarStore::sourceReference(file)))) {
                readNow.insert(file);
            }
        }
        EXPECT_EQ(titlesRead.contains(QStringLiteral("Trip")), readNow.contains(files.last())) << refresh;
        EXPECT_EQ(titlesRead.count(QStringLiteral("Tick")),
                  96 * (readNow.size() - (readNow.contains(files.last()) ? 1 : 0)));
        read.push_back(readNow);
    }
    EXPECT_TRUE(read[2].contains(files.last())) << "the real calendar by the third refresh";
    for (std::size_t first = 0; first + 3 <= read.size(); ++first) {
        for (const QString& file : std::as_const(files)) {
            EXPECT_TRUE(read[first].contains(file) || read[first + 1].contains(file) ||
                        read[first + 2].contains(file))
                << QFileInfo(file).fileName().toStdString() << " not read in refreshes " << first + 1
                << " to " << first + 3;
        }
    }
    EXPECT_TRUE(store.skippedSources().empty()) << "a file cut is not left out";
}

// Inotify's word on whether something opened the files watched.
class OpenWatch {
public:
    OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool watch(const QString& path)
    {
        return fd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN) >= 0;
    }
    // Whether anything watched was opened since the watch began.
    bool opened() const
    {
        alignas(inotify_event) char buffer[4096];
        return ::read(fd_, buffer, sizeof buffer) > 0;
    }

private:
    int fd_;
};

// A calendar that cannot be read is named with its reason, never opened when it is no plain
// file, and looked at again at every reading: it is no longer named once it can be read.
TEST_F(ICalCalendarStoreTest, CalendarsThatCannotBeReadAreNamedUntilTheyCanBe)
{
    using Reason = CalendarSkippedSource::Reason;
    const bool root = ::geteuid() == 0;
    const QString locked = home().path() + QStringLiteral("/locked.ics");
    place(locked, fixture("day.ics"));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions{}));
    test::FifoInPlace fifo(home().path() + QStringLiteral("/pipe.ics"));
    ASSERT_TRUE(fifo.isMade());
    const QString device = home().path() + QStringLiteral("/random.ics");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/urandom"), device));
    const QString vdir = home().path() + QStringLiteral("/vdir");
    place(vdir + QStringLiteral("/a-real.ics"), fixture("weekly.ics"));
    const test::FifoInPlace folderFifo(vdir + QStringLiteral("/b-pipe.ics"));
    ASSERT_TRUE(folderFifo.isMade());
    ASSERT_TRUE(QFile::link(vdir + QStringLiteral("/gone.ics"), vdir + QStringLiteral("/c-dangling.ics")));
    const QString missing = home().path() + QStringLiteral("/moved away.ics");
    const QString closed = home().path() + QStringLiteral("/closed");
    place(closed + QStringLiteral("/inside.ics"), fixture("dst.ics"));
    ASSERT_TRUE(QFile::setPermissions(closed, QFileDevice::Permissions{}));
    const std::shared_ptr<void> reopen(nullptr, [&closed](void*) {
        QFile::setPermissions(closed,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    CalendarAccessSettings settings(defaults);
    for (const QString& source : {locked, fifo.path(), device, vdir, missing, closed}) {
        settings.addSource(source);
    }
    OpenWatch watch;
    ASSERT_TRUE(watch.watch(fifo.path()) && watch.watch(folderFifo.path()));

    ICalCalendarStore store(defaults, kBerlin, {}, &frozen);
    test::MemoryLogSink log;
    const auto [start, end] = berlinDay(QDate(2026, 3, 10));
    std::vector<CalendarEvent> events;
    ASSERT_TRUE(fifo.runWithoutWaiting([&] { events = store.events(start, end); }));
    EXPECT_FALSE(watch.opened()) << "a FIFO is never opened";
    // Root reads every file whatever its permissions say.
    std::vector<CalendarSkippedSource> expected;
    if (!root) {
        expected.push_back({locked, QStringLiteral("locked.ics"), Reason::Unreadable});
    }
    expected.push_back({fifo.path(), QStringLiteral("pipe.ics"), Reason::NotPlainFile});
    expected.push_back({device, QStringLiteral("random.ics"), Reason::NotPlainFile});
    expected.push_back({folderFifo.path(), QStringLiteral("b-pipe.ics"), Reason::NotPlainFile});
    expected.push_back(
        {vdir + QStringLiteral("/c-dangling.ics"), QStringLiteral("c-dangling.ics"), Reason::NotFound});
    expected.push_back({missing, QStringLiteral("moved away.ics"), Reason::NotFound});
    if (!root) {
        expected.push_back({closed, QStringLiteral("closed"), Reason::Unreadable});
    }
    EXPECT_EQ(store.skippedSources(), expected);
    EXPECT_EQ(titles(events).count(QStringLiteral("Trip")), root ? 1 : 0);
    EXPECT_EQ(log.lines().filter(QStringLiteral("calendar_import_source_skipped")).size(),
              static_cast<qsizetype>(expected.size()))
        << log.lines().join(QLatin1Char('\n')).toStdString();

    // Said once; named at every reading while nothing changes.
    log.clear();
    store.reset();
    ASSERT_TRUE(fifo.runWithoutWaiting([&] { store.events(start, end); }));
    EXPECT_EQ(store.skippedSources(), expected);
    EXPECT_TRUE(log.lines().filter(QStringLiteral("calendar_import_source_skipped")).isEmpty())
        << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(watch.opened());

    // Allowed, put back or replaced by plain files (the modification time as it was): read.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner));
    place(missing, fixture("dst.ics"));
    ASSERT_TRUE(QFile::remove(device));
    place(device, fixture("weekly.ics"));
    store.reset();
    ASSERT_TRUE(fifo.runWithoutWaiting([&] { events = store.events(start, end); }));
    EXPECT_EQ(
        store.skippedSources(),
        (std::vector<CalendarSkippedSource>{
            {fifo.path(), QStringLiteral("pipe.ics"), Reason::NotPlainFile},
            {folderFifo.path(), QStringLiteral("b-pipe.ics"), Reason::NotPlainFile},
            {vdir + QStringLiteral("/c-dangling.ics"), QStringLiteral("c-dangling.ics"), Reason::NotFound}}));
    EXPECT_EQ(titles(events).count(QStringLiteral("Trip")), 1);
}

// A calendar skipped for what it holds is named, with the reason, until it is read again: one
// with too many items for the day is read again the next day, one too large or nested too
// deep once it changes.
TEST_F(ICalCalendarStoreTest, SkippedCalendarsAreNamedUntilTheyAreReadAgain)
{
    using Reason = CalendarSkippedSource::Reason;
    const QString flood = home().dataHome() + QStringLiteral("/evolution/calendar/flood/calendar.ics");
    place(flood, generated(42)); // 1,008 occurrences a day, from 10 March on
    const QString nested = home().path() + QStringLiteral("/nested.ics");
    place(nested, fixture("hostile-nested.ics"));
    const QString large = home().path() + QStringLiteral("/large.ics");
    place(large, QByteArray());
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(ICalCalendarStore::kMaxFileBytes + 1)); // sparse
    }
    CalendarAccessSettings settings(defaults);
    settings.addSource(nested);
    settings.addSource(large);
    ICalCalendarStore store(defaults, kBerlin, {}, &frozen);
    test::MemoryLogSink log;
    const std::vector<CalendarSkippedSource> expected{
        {flood, QStringLiteral("flood/calendar.ics"), Reason::TooManyItems},
        {nested, QStringLiteral("nested.ics"), Reason::TooDeep},
        {large, QStringLiteral("large.ics"), Reason::TooLarge},
    };
    const struct {
        QDate day;
        bool floodRead;
    } refreshes[] = {{QDate(2026, 3, 10), true}, {QDate(2026, 3, 10), false}, {QDate(2026, 3, 11), true}};
    for (const auto& refresh : refreshes) {
        SCOPED_TRACE(refresh.day.toString(Qt::ISODate).toStdString());
        store.reset();
        log.clear();
        const auto [start, end] = berlinDay(refresh.day);
        store.events(start, end);
        EXPECT_EQ(store.skippedSources(), expected);
        EXPECT_EQ(log.lines().contains(
                      QStringLiteral("calendar_import_source_skipped source=%1 reason=too_many_occurrences")
                          .arg(ICalCalendarStore::sourceReference(flood))),
                  refresh.floodRead)
            << log.lines().join(QLatin1Char('\n')).toStdString();
    }
    // Read again once it changed, and no longer left out.
    place(nested, fixture("day.ics"));
    QFile touched(nested);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        touched.setFileTime(QFileInfo(nested).lastModified().addSecs(60), QFileDevice::FileModificationTime));
    touched.close();
    store.reset();
    const auto [start, end] = berlinDay(QDate(2026, 3, 11));
    store.events(start, end);
    EXPECT_EQ(store.skippedSources(), (std::vector<CalendarSkippedSource>{expected[0], expected[2]}));
}

TEST_F(ICalCalendarStoreTest, AFileThatFailedIsNotReadAgainUntilItChanges)
{
    const QString path = home().dataHome() + QStringLiteral("/evolution/calendar/system/calendar.ics");
    place(path, fixture("day.ics"));
    // While each look at the clock takes 20 s, the file is over its time budget.
    auto step = std::make_shared<std::atomic<int>>(20);
    auto seconds = std::make_shared<std::atomic<int>>(0);
    ICalCalendarStore store(defaults, kBerlin, {}, [step, seconds] {
        return std::chrono::steady_clock::time_point(std::chrono::seconds(*seconds += *step));
    });
    test::MemoryLogSink log;
    const auto [start, end] = berlinDay(QDate(2026, 3, 10));
    EXPECT_TRUE(store.events(start, end).empty());
    const QString skipped = QStringLiteral("calendar_import_source_skipped source=%1 reason=time_budget")
                                .arg(ICalCalendarStore::sourceReference(path));
    EXPECT_EQ(log.lines(), QStringList{skipped});

    // It would be read in time now, but it has not changed.
    *step = 0;
    store.reset();
    EXPECT_TRUE(store.events(start, end).empty());
    EXPECT_EQ(log.lines(), QStringList{skipped});

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QFileInfo(path).lastModified().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    store.reset();
    EXPECT_EQ(store.events(start, end).size(), 6u);
    EXPECT_EQ(log.lines(), QStringList{skipped});
}

TEST_F(ICalCalendarStoreTest, SlowFilesDelayNoOtherAndARefreshKeepsToItsBudget)
{
    // Twenty files of 400 events that repeat every second from yesterday: each event stops at
    // its budget, each file at its own. An ordinary file is listed after their folder.
    const QString slow = home().path() + QStringLiteral("/slow");
    QStringList slowFiles;
    for (int file = 0; file < 20; ++file) {
        QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
        for (int event = 0; event < 400; ++event) {
            text += QStringLiteral("BEGIN:VEVENT\r\nUID:slow-%1-%2\r\nSUMMARY:Tick\r\n"
                                   "DTSTART:20260309T080000Z\r\nDTEND:20260309T080001Z\r\n"
                                   "RRULE:FREQ=SECONDLY;COUNT=99999\r\nEND:VEVENT\r\n")
                        .arg(file, 2, 10, QLatin1Char('0'))
                        .arg(event, 3, 10, QLatin1Char('0'))
                        .toLatin1();
        }
        text += "END:VCALENDAR\r\n";
        slowFiles << slow + QStringLiteral("/slow-%1.ics").arg(file, 2, 10, QLatin1Char('0'));
        place(slowFiles.last(), text);
    }
    const QString ordinary = home().path() + QStringLiteral("/work.ics");
    place(ordinary, fixture("day.ics"));
    CalendarAccessSettings settings(defaults);
    settings.addSource(slow);
    settings.addSource(ordinary);

    // Every look at the clock takes a millisecond.
    auto milliseconds = std::make_shared<std::atomic<qint64>>(0);
    ICalCalendarStore store(defaults, kBerlin, {}, [milliseconds] {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(++*milliseconds));
    });
    test::MemoryLogSink log;
    const auto [start, end] = berlinDay(QDate(2026, 3, 10));
    auto titles = [&] {
        QStringList read;
        for (const CalendarEvent& event : store.events(start, end)) {
            read << event.title.value_or(QString());
        }
        return read;
    };
    const qint64 before = milliseconds->load();
    const QStringList first = titles();
    // The ordinary file's events are there after the first refresh, which kept to its budget.
    EXPECT_EQ(first.size(), 6);
    EXPECT_FALSE(first.contains(QStringLiteral("Tick")));
    EXPECT_LE(milliseconds->load() - before, ICalendarReadLimits{}.refreshBudget.count() + 1000);
    const QString reference0 = ICalCalendarStore::sourceReference(slowFiles[0]);
    const QString reference1 = ICalCalendarStore::sourceReference(slowFiles[1]);
    EXPECT_EQ(
        log.lines(),
        (QStringList{
            QStringLiteral("calendar_import_source_skipped source=%1 reason=time_budget").arg(reference0),
            QStringLiteral("calendar_import_source_cut source=%1 reason=refresh_budget").arg(reference1),
            QStringLiteral("calendar_import_sources_deferred count=18 reason=refresh_budget")}));

    // The next refresh goes on where this one stopped: the file over its own budget is not read
    // again, the one cut by the refresh's budget waits until the others had their turn.
    log.clear();
    store.reset();
    EXPECT_EQ(titles().size(), 6);
    const QString lines = log.lines().join(QLatin1Char('\n'));
    EXPECT_FALSE(lines.contains(reference0));
    EXPECT_FALSE(lines.contains(reference1));
    EXPECT_TRUE(lines.contains(
        QStringLiteral("source=%1 reason=time_budget").arg(ICalCalendarStore::sourceReference(slowFiles[2]))))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("calendar_import_sources_deferred count=17")))
        << lines.toStdString();
}

TEST_F(ICalCalendarStoreTest, CalendarsAreReadAwayFromTheCallingThread)
{
    place(home().dataHome() + QStringLiteral("/evolution/calendar/system/calendar.ics"), fixture("day.ics"));
    auto readingThread = std::make_shared<std::atomic<QThread*>>(nullptr);
    ICalCalendarStore store(defaults, kBerlin, {}, [readingThread] {
        *readingThread = QThread::currentThread();
        return std::chrono::steady_clock::now();
    });
    const auto [start, end] = berlinDay(QDate(2026, 3, 10));
    bool ready = false;
    store.prefetch(start, end, [&] { ready = true; });
    EXPECT_FALSE(ready);
    for (int i = 0; !ready && i < 2000; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    ASSERT_TRUE(ready);
    EXPECT_NE(readingThread->load(), nullptr);
    EXPECT_NE(readingThread->load(), QThread::currentThread());
    // The queries answer from what was read, without reading again.
    *readingThread = nullptr;
    EXPECT_EQ(store.events(start, end).size(), 6u);
    EXPECT_EQ(readingThread->load(), nullptr);
    bool readyAgain = false;
    store.prefetch(start, end, [&] { readyAgain = true; });
    EXPECT_TRUE(readyAgain);
}

TEST_F(ICalCalendarStoreTest, AStoreDestroyedWhileReadingStopsTheReadAndAnswersNothing)
{
    place(home().dataHome() + QStringLiteral("/evolution/calendar/system/calendar.ics"), fixture("day.ics"));
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto release = std::make_shared<std::atomic<bool>>(false);
    bool ready = false;
    {
        ICalCalendarStore store(defaults, kBerlin, {}, [started, release] {
            *started = true;
            while (!*release) {
                QThread::yieldCurrentThread();
            }
            return std::chrono::steady_clock::now();
        });
        const auto [start, end] = berlinDay(QDate(2026, 3, 10));
        store.prefetch(start, end, [&] { ready = true; });
        for (int i = 0; !*started && i < 2000; ++i) {
            QThread::msleep(5);
        }
        ASSERT_TRUE(*started);
        *release = true;
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ready);
}

TEST_F(ICalCalendarStoreTest, AccessIsTheUsersAnswerToOneQuestionAndOnlyAnAnswerIsKept)
{
    using Answer = ICalCalendarStore::AccessAnswer;
    ICalCalendarStore store(defaults, kBerlin);
    std::optional<CalendarAccessResult> result;
    auto request = [&](CalendarEntityType type) {
        result.reset();
        store.requestFullAccess(type, [&](CalendarAccessResult r) { result = r; });
    };
    request(CalendarEntityType::Event);
    EXPECT_EQ(result, (CalendarAccessResult{false, ICalCalendarStore::kPromptUnavailableError, false}));

    QList<QList<CalendarEntityType>> asked;
    std::function<void(Answer)> pendingAnswer;
    store.setAccessPrompt([&](QList<CalendarEntityType> types, std::function<void(Answer)> answer) {
        asked.append(types);
        pendingAnswer = std::move(answer);
    });
    // Nothing to read: nobody is asked.
    request(CalendarEntityType::Event);
    EXPECT_EQ(result, (CalendarAccessResult{false, ICalCalendarStore::kNoSourceError, false}));
    EXPECT_TRUE(asked.isEmpty());

    place(home().dataHome() + QStringLiteral("/evolution/tasks/system/tasks.ics"), fixture("day.ics"));
    // A question not shown, or closed without an answer, keeps both kinds undecided.
    for (const auto& [answer, expected] :
         {std::pair{Answer::NotShown, CalendarAccessResult{false, ICalCalendarStore::kNotShownError, false}},
          std::pair{Answer::Dismissed,
                    CalendarAccessResult{false, ICalCalendarStore::kDismissedError, true}}}) {
        request(CalendarEntityType::Reminder);
        pendingAnswer(answer);
        EXPECT_EQ(result, expected);
        EXPECT_EQ(store.authorizationStatus(CalendarEntityType::Event),
                  CalendarAuthorizationStatus::NotDetermined);
        EXPECT_EQ(store.authorizationStatus(CalendarEntityType::Reminder),
                  CalendarAuthorizationStatus::NotDetermined);
    }
    // One question asks for both undecided kinds, the requested one first; its answer holds for both.
    request(CalendarEntityType::Reminder);
    EXPECT_EQ(asked.last(),
              (QList<CalendarEntityType>{CalendarEntityType::Reminder, CalendarEntityType::Event}));
    EXPECT_FALSE(result.has_value());
    pendingAnswer(Answer::Allowed);
    pendingAnswer(Answer::Refused); // a second answer changes nothing
    EXPECT_EQ(result, (CalendarAccessResult{true, std::nullopt, true}));
    for (const CalendarEntityType type : {CalendarEntityType::Event, CalendarEntityType::Reminder}) {
        EXPECT_EQ(store.authorizationStatus(type), CalendarAuthorizationStatus::FullAccess);
        EXPECT_EQ(ICalCalendarStore(defaults, kBerlin).authorizationStatus(type),
                  CalendarAuthorizationStatus::FullAccess);
    }
    // Decided kinds are not asked again.
    const auto questions = asked.size();
    request(CalendarEntityType::Reminder);
    EXPECT_EQ(asked.size(), questions);
    CalendarAccessSettings settings(defaults);
    settings.setAllowed(CalendarEntityType::Event, false);
    EXPECT_EQ(store.authorizationStatus(CalendarEntityType::Event), CalendarAuthorizationStatus::Denied);
}

} // namespace
