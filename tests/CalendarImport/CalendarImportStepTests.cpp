/*
 * Runs the import step from a refresh through to created tasks, telemetry, saved memory and spoken
 * feedback. The step awaits the service's refresh, takes a bounded share of the pending
 * candidates, adds them to the task store in one change and records them as handled, then reports
 * through hooks that the fixture records. All tests but one feed the fake store; that one writes
 * iCalendar files and reads them through the platform's store. The step refers to the service it
 * was built with, so a restart has to be followed by rebuildStep() before the step is used again.
 */
#include "CalendarImport/Core/CalendarImportStep.h"
#include "CalendarImportTestSupport.h"
#include "Platform/CalendarAccessSettings.h"
#include "Platform/ICalCalendarStore.h"
#include "support/AwaitTask.h"
#include "support/FifoInPlace.h"
#include "support/RecordingTelemetry.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace vellomark;
using namespace vellomark::test;

namespace {

using Pane = CalendarPrivacyPane;

// Turns the step's hooks into recordings. Messages and the flight go into one list so that their
// order can be compared; the opened panes go into another.
class CalendarImportStepTest : public CalendarImportTest {
protected:
    CalendarImportStepTest() { rebuildStep(); }

    // Leaves the task store and the recordings alone, so a rebuilt step meets the tasks that were
    // created before it.
    void rebuildStep()
    {
        // The hooks read the fixture's fields when they are called, so a test can change the
        // language or openSucceeds without building a new step.
        step = std::make_unique<CalendarImportStep>(
            *service, *memory, tasks, telemetry, clock,
            CalendarImportStep::Hooks{[this] { return AppCopy{language}; },
                                      [this](const QString& message) { said.append(message); },
                                      [this]() -> QCoro::Task<void> {
                                          said.append(QStringLiteral("<flight>"));
                                          co_return;
                                      },
                                      [this](Pane pane) {
                                          opened.append(pane);
                                          return openSucceeds;
                                      }});
    }

    // Waits until the whole refresh is over. The defaults are the user's own fetch: with feedback,
    // and with no pill pressed.
    void run(CalendarImportRefreshReason reason = CalendarImportRefreshReason::Manual, bool feedback = true,
             std::optional<Pane> pane = std::nullopt)
    {
        awaitTask(step->refreshCalendarImports(reason, feedback, pane));
    }

    // Looks at the source alone, so deleted tasks count too. The store's order is kept, and tests
    // rely on it when they take the first or the last task.
    TodoTaskList calendarTasks() const
    {
        TodoTaskList out;
        for (const TodoTask& task : tasks.tasks()) {
            if (task.source == TodoTaskSource::LocalCalendar) {
                out.append(task);
            }
        }
        return out;
    }

    // Runs on the test clock, like the service and the step, so times can be compared exactly.
    TaskStore tasks{{}, nullptr, {}, clock};
    RecordingTelemetry telemetry;
    AppLanguage language = AppLanguage::English;
    QStringList said;
    QList<Pane> opened;
    bool openSucceeds = true;
    // Declared last so that it is destroyed first, while the task store, the telemetry and the
    // recordings it refers to still exist.
    std::unique_ptr<CalendarImportStep> step;
};

TEST_F(CalendarImportStepTest, PendingItemsBecomeTasksOnceAndTheCountIsSaid)
{
    grantBoth();
    // The spaces around the first title are there to be trimmed. The holiday lasts all day and
    // starts at local midnight, 23:00 on the 9th in the terms of at(), so it comes before the
    // standup.
    store.eventList = {event(QStringLiteral("e1"), QStringLiteral(" Standup "), at(9)),
                       event(QStringLiteral("e2"), QStringLiteral("Holiday"), at(23, 0, 9), true)};
    run();
    const TodoTaskList created = calendarTasks();
    ASSERT_EQ(created.size(), 2);
    const TodoTask& holiday = created[0];
    const TodoTask& standup = created[1];
    EXPECT_EQ(holiday.title, QStringLiteral("Holiday"));
    // An all-day item names a day and not a moment, so its midnight start must not turn into a due
    // time.
    EXPECT_FALSE(holiday.dueAt.has_value());
    EXPECT_EQ(standup.title, QStringLiteral("Standup"));
    EXPECT_EQ(standup.dueAt, at(9));
    EXPECT_EQ(standup.priority, TodoTaskPriority::Medium);
    EXPECT_EQ(standup.status, TodoTaskStatus::Todo);
    EXPECT_EQ(standup.sourceKey, QStringLiteral("calendar:e1:") + QString::number(at(9).toSecsSinceEpoch()));
    EXPECT_EQ(standup.createdAt, calendarNow());
    EXPECT_FALSE(standup.detail || standup.cloudID || standup.sourceQuote || standup.deletedAt);
    // One telemetry event for each created task, in the order of the tasks: index 0 is the
    // holiday, which has no due time.
    ASSERT_EQ(telemetry.events.size(), 2u);
    EXPECT_EQ(telemetry.events[0].properties.at(QStringLiteral("has_due_at")),
              TelemetryProperty::boolean(false));
    EXPECT_EQ(telemetry.events[1].properties.at(QStringLiteral("source")),
              TelemetryProperty::publicText(QStringLiteral("local_calendar")));
    // The flight is asked for before anything is said; the count is never made singular.
    EXPECT_EQ(said,
              (QStringList{QStringLiteral("<flight>"), QStringLiteral("Imported 2 local calendar tasks.")}));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(memory->states.size(), 2);

    // Nothing is offered twice, also after a restart.
    restart();
    // The old step still refers to the service from before the restart.
    rebuildStep();
    said.clear();
    language = AppLanguage::Chinese;
    run();
    EXPECT_EQ(calendarTasks().size(), 2);
    // With nothing imported there is no flight, but the user's own fetch still says its count,
    // here 0 and in the language set just before.
    EXPECT_EQ(said, (QStringList{QStringLiteral("已导入 0 条本机日历任务。")}));
}

TEST_F(CalendarImportStepTest, OneRefreshImportsABoundedNumberOfItemsInOneChange)
{
    grantBoth();
    // The meetings start one minute apart from 9:00, so start order is number order and the first
    // refresh takes Meeting 0 to Meeting 99.
    for (int i = 0; i < 150; ++i) {
        store.eventList.push_back(
            event(QStringLiteral("e%1").arg(i), QStringLiteral("Meeting %1").arg(i), at(9).addSecs(60 * i)));
    }
    int changes = 0;
    QObject::connect(&tasks, &TaskStore::tasksChanged, [&changes] { ++changes; });
    run();
    // A hundred tasks arrive with one signal; adding them one by one would notify the listeners a
    // hundred times.
    EXPECT_EQ(changes, 1);
    const TodoTaskList first = calendarTasks();
    ASSERT_EQ(first.size(), CalendarImportStep::kMaxImportsPerRefresh);
    EXPECT_EQ(first.front().title, QStringLiteral("Meeting 0")); // the earliest first
    EXPECT_EQ(said.last(), QStringLiteral("Imported 100 local calendar tasks."));
    EXPECT_EQ(service->pendingCandidates().size(), 50);
    // Read through a new memory store on the same settings, which shows that the states were
    // saved. The 50 items left over have no state yet, or they would not be offered again.
    EXPECT_EQ(CalendarImportMemoryStore(defaults).states.size(), 100);

    // The rest come with the next refresh.
    run();
    EXPECT_EQ(changes, 2);
    // The store returns the same 150 events again. The 100 handled ones are passed over, and the
    // other 50 fit under the limit.
    EXPECT_EQ(calendarTasks().size(), 150);
    EXPECT_TRUE(service->pendingCandidates().isEmpty());
}

// The items a refresh takes come from every calendar in turn: two generated calendars with
// more items early in the day than a refresh takes do not keep a real calendar's later item
// behind them, and what is left of them comes with the next refreshes.
TEST_F(CalendarImportStepTest, TheCalendarsTakeTurnsAtTheItemsOfARefresh)
{
    grantBoth();
    for (const char* calendar : {"generated-a", "generated-b"}) {
        // The ticks come every 30 seconds from 8:00, so 120 of them end at 8:59:30 and 240 items
        // start before the dentist at 15:00. Taking simply the 100 earliest would leave the
        // dentist to the third refresh.
        for (int i = 0; i < 120; ++i) {
            CalendarEvent tick = event(QStringLiteral("%1-%2").arg(QLatin1String(calendar)).arg(i),
                                       QStringLiteral("Tick"), at(8).addSecs(30 * i));
            tick.calendarTitle = QLatin1String(calendar);
            store.eventList.push_back(tick);
        }
    }
    store.eventList.push_back(event(QStringLiteral("dentist"), QStringLiteral("Dentist"), at(15)));
    run();
    const TodoTaskList first = calendarTasks();
    ASSERT_EQ(first.size(), CalendarImportStep::kMaxImportsPerRefresh);
    // Choosing and creating follow different orders: turns decide which items are taken, start
    // times decide where they stand among the new tasks.
    EXPECT_EQ(first.back().title, QStringLiteral("Dentist")) << "in candidate order, the latest last";
    // The other 99, as evenly as the calendars go: 50 and 49 of them, each calendar's earliest.
    const QList<CalendarImportCandidate> left = service->pendingCandidates();
    EXPECT_EQ(left.size(), 141);
    const auto countOf = [&](const char* calendar) {
        return std::count_if(left.cbegin(), left.cend(), [&](const CalendarImportCandidate& candidate) {
            return candidate.calendarTitle == QLatin1String(calendar);
        });
    };
    // The dentist uses one of the 100 places and the ticks share 99: 120 less 50 leaves 70, and
    // 120 less 49 leaves 71.
    EXPECT_EQ(countOf("generated-a"), 70);
    EXPECT_EQ(countOf("generated-b"), 71);
    // The 141 items left need two more refreshes, one of 100 and one of 41.
    for (int refresh = 0; refresh < 2; ++refresh) {
        run();
    }
    EXPECT_EQ(calendarTasks().size(), 241);
    EXPECT_TRUE(service->pendingCandidates().isEmpty());
}

// The calendars as a user may have them: four generated ones of 1,000 items today each,
// listed before a larger real one holding "Dentist", beside a FIFO and a link to a device. The
// real item is a task within five refreshes, and the FIFO and the device are named.
TEST_F(CalendarImportStepTest, ARealCalendarBesideGeneratedOnesComesInWithinFiveRefreshes)
{
    // A short write counts as a failure, so a truncated calendar cannot pass for a complete one.
    const auto place = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    // The trailing Z marks the time as UTC in iCalendar, so the digits written here have to be UTC
    // too.
    const auto stamp = [](const QDateTime& time) {
        return time.toString(u"yyyyMMdd'T'HHmmss'Z'").toLatin1();
    };
    // Hides the helper of the same name that the other tests use: here an event is iCalendar text,
    // with the CRLF line ends the format requires.
    const auto event = [&](const QByteArray& uid, const QByteArray& title, const QDateTime& start) {
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + title + "\r\nDTSTART:" + stamp(start) +
               "\r\nEND:VEVENT\r\n";
    };
    QStringList sources;
    for (const char* name : {"generated-a", "generated-b", "generated-c", "generated-d"}) {
        QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
        // At 30 seconds apart from 6:00, 960 ticks of each calendar start before the dentist at
        // 14:00, 3,840 in all. Taking the earliest 100 each time would reach the dentist only in
        // the 39th refresh.
        for (int i = 0; i < 1000; ++i) {
            text += event(name + QByteArray::number(i), "Tick", at(6).addSecs(30 * i));
        }
        sources << home().path() + QStringLiteral("/%1.ics").arg(QLatin1String(name));
        ASSERT_TRUE(place(sources.last(), text + "END:VCALENDAR\r\n"));
    }
    QByteArray real = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    // The old appointments stand before the dentist in the file, so the reader has to get past
    // 2,000 events to find it. They lie two years back and give no task for today.
    for (int i = 0; i < 2000; ++i) {
        real += event("past-" + QByteArray::number(i), "Old appointment", at(9, 0, 1).addYears(-2));
    }
    sources << home().path() + QStringLiteral("/personal.ics");
    ASSERT_TRUE(place(sources.last(), real + event("dentist", "Dentist", at(14)) + "END:VCALENDAR\r\n"));
    // Guards the premise that the real calendar is the larger file, in case the texts above are
    // changed.
    ASSERT_GT(QFileInfo(sources.last()).size(), QFileInfo(sources.first()).size());
    // Opening a FIFO for reading can block until a writer comes, and the random device never
    // reaches an end. Reading either like a plain file could keep a refresh from finishing.
    const test::FifoInPlace fifo(home().path() + QStringLiteral("/pipe.ics"));
    ASSERT_TRUE(fifo.isMade());
    sources << fifo.path() << home().path() + QStringLiteral("/random.ics");
    // The link has a calendar's name, but what it leads to decides: it is reported below as not a
    // plain file.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/urandom"), sources.last()));
    // Access and sources are written to the same settings the calendar store is given, and before
    // the first refresh needs them.
    CalendarAccessSettings access(defaults);
    access.setAllowed(CalendarEntityType::Event, true);
    access.setAllowed(CalendarEntityType::Reminder, true);
    for (const QString& source : std::as_const(sources)) {
        access.addSource(source);
    }
    // The reading's time budgets never run out: what is read does not hang on the machine.
    ICalCalendarStore calendars(defaults, kCalendarZone, {},
                                [] { return std::chrono::steady_clock::time_point{}; });
    // The fixture's fake store and service play no part here. The memory, the tasks and the clock
    // are still the fixture's, so calendarTasks() sees what this step creates.
    CalendarImportService importService(calendars, *memory, kCalendarZone, clock);
    // The hooks stay empty: these refreshes give no feedback and name no pane.
    CalendarImportStep importStep(importService, *memory, tasks, telemetry, clock, {});
    int refreshes = 0;
    const auto dentist = [&] {
        const TodoTaskList created = calendarTasks();
        return std::any_of(created.cbegin(), created.cend(),
                           [](const TodoTask& task) { return task.title == QStringLiteral("Dentist"); });
    };
    // Ends as soon as the dentist is a task, so the count in the failure message is the number of
    // refreshes really made.
    while (!dentist() && refreshes < 5) {
        ++refreshes;
        awaitTask(
            importStep.refreshCalendarImports(CalendarImportRefreshReason::Automatic, false, std::nullopt));
    }
    EXPECT_TRUE(dentist()) << "after " << refreshes << " refreshes";
    using Reason = CalendarSkippedSource::Reason;
    // Compares the whole list in source order, so it also fails if a generated calendar or the
    // personal one was left out. The last source is still the link.
    EXPECT_EQ(importService.skippedCalendars(),
              (std::vector<CalendarSkippedSource>{
                  {fifo.path(), QStringLiteral("pipe.ics"), Reason::NotPlainFile},
                  {sources.last(), QStringLiteral("random.ics"), Reason::NotPlainFile}}));
}

TEST_F(CalendarImportStepTest, TheMemoryForgetsTheItemsOfPastDays)
{
    grantBoth();
    // Builds a key in the service's form. The memory holds only keys and states, so the start
    // inside the key is what tells the age of an item that is no longer fetched.
    const auto keyAt = [](const char* id, const QDateTime& start) {
        return QStringLiteral("calendar:%1:%2").arg(QLatin1String(id)).arg(start.toSecsSinceEpoch());
    };
    // Last night's shift still overlaps today; last week's meeting is long over.
    const QString lastWeek = keyAt("weekly", at(9, 0, 3));
    const QString lastNight = keyAt("night", at(21, 0, 9));
    const QString tonight = keyAt("late", at(20));
    // Last week's entry is to go. Last night's starts two hours before the local day begins, but
    // its shift runs until 5:00 and is fetched again. Tonight's belongs to today and has to stay
    // although the store does not list its event.
    memory->states = {{lastWeek, CalendarImportCandidateState::Added},
                      {lastNight, CalendarImportCandidateState::Added},
                      {tonight, CalendarImportCandidateState::Ignored}};
    // Saved before the run, so that the missing key below shows a removal that was written back.
    memory->save();
    CalendarEvent night = event(QStringLiteral("night"), QStringLiteral("Night shift"), at(21, 0, 9));
    night.endDate = at(5);
    store.eventList = {night, event(QStringLiteral("e1"), QStringLiteral("Standup"), at(9))};
    run();
    EXPECT_EQ(calendarTasks().size(), 1); // the standup; the shift was handled before
    const auto kept = CalendarImportMemoryStore(defaults).states;
    EXPECT_FALSE(kept.contains(lastWeek));
    // If this key were forgotten, the shift would be offered again while it still overlaps today
    // and would become a second task.
    EXPECT_TRUE(kept.contains(lastNight));
    EXPECT_TRUE(kept.contains(tonight));
    EXPECT_TRUE(kept.contains(keyAt("e1", at(9))));
}

TEST_F(CalendarImportStepTest, AKeyWhoseTaskExistsOrWasDeletedCreatesNoTaskButIsHandled)
{
    grantBoth();
    store.eventList = {event(QStringLiteral("e1"), QStringLiteral("Standup"), at(9))};
    // The memory has no entry for this key, so only the deleted task's source key can stop the
    // import. Without that check, deleting an imported task would bring it back with the next
    // refresh.
    TodoTask deleted;
    deleted.id = QUuid::createUuid();
    deleted.title = QStringLiteral("Standup");
    deleted.source = TodoTaskSource::LocalCalendar;
    deleted.sourceKey = QStringLiteral("calendar:e1:") + QString::number(at(9).toSecsSinceEpoch());
    deleted.deletedAt = calendarNow();
    tasks.setTasks({deleted});
    run(CalendarImportRefreshReason::Automatic, false);
    EXPECT_EQ(tasks.tasks().size(), 1);
    EXPECT_TRUE(service->pendingCandidates().isEmpty());
    // Added is recorded although no task was made: it marks the item as handled, so it is not
    // offered at each later refresh.
    EXPECT_EQ(CalendarImportMemoryStore(defaults).states.value(*deleted.sourceKey),
              CalendarImportCandidateState::Added);
    EXPECT_TRUE(said.isEmpty());
}

TEST_F(CalendarImportStepTest, FeedbackAndTheAccessQuestionFollowTheStatesAndThePreferredPane)
{
    using S = CalendarAuthorizationStatus;
    const QString calendarChoose = QStringLiteral("Choose Allow to read your calendar events.");
    const QString todosChoose = QStringLiteral("Choose Allow to read your to-dos.");
    const QString off =
        QStringLiteral("Reading calendar events is off. To allow it, click the Calendar pill.");
    const QString undecided =
        QStringLiteral("Fetch Tasks asks for calendar access once a local calendar or task list exists.");
    struct Case {
        const char* name;
        S events;
        S reminders;
        // The pill that was pressed, if any. Without one the refresh opens no question, whatever
        // the states are.
        std::optional<Pane> pane;
        bool showFeedback;
        // In the order spoken: first the result of the refresh, then the text that goes with an
        // opened question.
        QStringList said;
        QList<Pane> opened;
    };
    // The store has no items, so the count is 0. With feedback on, the first text follows event
    // access: the count when events are allowed, otherwise the hint, even if to-dos can be read. A
    // pill whose own source is allowed turns to the other one if that is denied: the to-dos pill
    // with events denied opens Calendar.
    const Case cases[] = {
        // Fetch after a refusal says how to allow access and asks nothing.
        {"fetch, events allowed, to-dos refused",
         S::FullAccess,
         S::Denied,
         std::nullopt,
         true,
         {QStringLiteral("Imported 0 local calendar tasks.")},
         {}},
        {"fetch, both refused", S::Denied, S::Denied, std::nullopt, true, {off}, {}},
        // A pill asks for its own source.
        {"to-dos pill, to-dos refused",
         S::FullAccess,
         S::Denied,
         Pane::Reminders,
         true,
         {QStringLiteral("Imported 0 local calendar tasks."), todosChoose},
         {Pane::Reminders}},
        {"to-dos pill, to-dos allowed",
         S::Denied,
         S::FullAccess,
         Pane::Reminders,
         true,
         {off, calendarChoose},
         {Pane::Calendar}},
        {"calendar pill, both allowed",
         S::FullAccess,
         S::FullAccess,
         Pane::Calendar,
         true,
         {QStringLiteral("Imported 0 local calendar tasks.")},
         {}},
        // The refresh itself put the question; it is not put again right after.
        {"calendar pill, undecided", S::NotDetermined, S::Denied, Pane::Calendar, true, {undecided}, {}},
        {"automatic refreshes never speak", S::Denied, S::Denied, std::nullopt, false, {}, {}},
    };
    // One service and one step serve all the rows, since the statuses are read anew at each
    // refresh; only the recordings need clearing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.eventStatus = c.events;
        store.reminderStatus = c.reminders;
        said.clear();
        opened.clear();
        run(c.showFeedback ? CalendarImportRefreshReason::Manual : CalendarImportRefreshReason::Automatic,
            c.showFeedback, c.pane);
        EXPECT_EQ(said, c.said);
        // Compared as vectors: Qt 6.4 compares two empty lists of plain values through
        // memcmp with a null pointer, which the undefined-behaviour checker stops.
        EXPECT_EQ(std::vector(opened.begin(), opened.end()), std::vector(c.opened.begin(), c.opened.end()));
    }

    // When the question cannot be shown the user is told what to do instead.
    openSucceeds = false;
    store.eventStatus = S::Denied;
    said.clear();
    run(CalendarImportRefreshReason::Manual, true, Pane::Calendar);
    // The first text is the result of the refresh; the second takes the place of the one that
    // tells the user to choose Allow.
    EXPECT_EQ(said, (QStringList{off, off}));
    // Access is Vellomark's own question on Linux: no text sends the user to System Settings.
    for (const AppLanguage shown : {AppLanguage::English, AppLanguage::Chinese}) {
        const AppCopy copy{shown};
        for (const auto state :
             {CalendarImportAuthorizationState::NotDetermined, CalendarImportAuthorizationState::Denied,
              CalendarImportAuthorizationState::Restricted}) {
            // The texts depend only on the states or the pane and on the language, so they are
            // checked without a refresh.
            const QString text = CalendarImportStep::permissionGuidance(state, state, copy);
            EXPECT_FALSE(text.contains(QStringLiteral("System Settings")) ||
                         text.contains(QStringLiteral(u"系统设置")))
                << text.toStdString();
        }
        for (const Pane pane : {Pane::Calendar, Pane::Reminders}) {
            const QString text = CalendarImportStep::privacySettingsOpenedText(pane, copy);
            EXPECT_FALSE(text.contains(QStringLiteral("System Settings")) ||
                         text.contains(QStringLiteral(u"系统设置")))
                << text.toStdString();
        }
    }
    // Access has to be granted again for both sources, or the refresh would end at the denial and
    // never reach the read that throws.
    store.eventsThrow = true;
    store.eventStatus = S::FullAccess;
    store.reminderStatus = S::FullAccess;
    said.clear();
    run();
    EXPECT_EQ(said, (QStringList{QStringLiteral("Calendar fetch failed. Please try again.")}));
}

TEST_F(CalendarImportStepTest, AnIgnoredCandidateIsRememberedAndNeverImported)
{
    grantBoth();
    store.holdReminderFetches = true;
    store.eventList = {event(QStringLiteral("e1"), QStringLiteral("Standup"), at(9))};
    // Goes through the service and not the step, so the candidate is found but stays pending; the
    // step would make it a task at once.
    auto refreshing = service->refresh(CalendarImportRefreshReason::Automatic);
    // Lets the refresh reach the held read. The bound keeps the test from looping forever if it
    // never gets there.
    for (int i = 0; store.reminderQueries == 0 && i < 1000; ++i) {
        QCoreApplication::processEvents();
    }
    store.answerHeldFetch();
    awaitTask(std::move(refreshing));
    // On an empty list value(0) gives a blank candidate, so a missing one fails at the assertion
    // below and not with a read out of range.
    const QString key = service->pendingCandidates().value(0).sourceKey;
    ASSERT_FALSE(key.isEmpty());
    // Saves at once, without a refresh: the new memory store on the next line already finds the
    // state.
    step->ignoreCandidate(key);
    EXPECT_EQ(CalendarImportMemoryStore(defaults).states.value(key), CalendarImportCandidateState::Ignored);
    // Has to come before run(), which waits for its refresh to end and would have nobody to answer
    // a held read.
    store.holdReminderFetches = false;
    run();
    EXPECT_TRUE(calendarTasks().isEmpty());
}

} // namespace
