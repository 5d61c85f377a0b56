/*
 * Drives the calendar import service through a fake store and a test clock, and checks what a
 * refresh reports, what it asks of the store and which candidates it keeps. A test sets access
 * states and items on the fake, runs a refresh, then compares the returned outcome with the
 * service's state and the fake's counters. A changed fake takes effect at the next refresh, while
 * restart() ends what the service remembers from earlier ones. The later tests hold the fake's
 * answers back so that a refresh stays suspended, and then overlap it, quit the app or destroy the
 * service.
 */
#include "CalendarImportTestSupport.h"
#include "Core/NotificationHub.h"
#include "support/AwaitTask.h"
#include "support/MemoryLogSink.h"

#include <gtest/gtest.h>

using namespace vellomark;
using namespace vellomark::test;

namespace {

using Status = CalendarAuthorizationStatus;
using State = CalendarImportAuthorizationState;
using Outcome = CalendarImportRefreshOutcome;

class CalendarImportServiceTest : public CalendarImportTest {
protected:
    // Keeps the service's order, so one comparison checks both which candidates are pending and
    // how they are sorted.
    QStringList pendingKeys() const
    {
        QStringList keys;
        for (const auto& candidate : service->pendingCandidates()) {
            keys.append(candidate.sourceKey);
        }
        return keys;
    }
};

// The rows share one event, so the first number of a success tells whether events were read: 1
// with event access, 0 without. The flag beside it is true when only one of the two sources could
// be read.
TEST_F(CalendarImportServiceTest, AccessStatesDecideTheOutcome)
{
    struct Case {
        const char* name;
        Status events;
        Status reminders;
        // What a request makes of an undecided source, and what it reports.
        std::optional<Status> eventsAfter;
        // Left empty, the status stays what it was before the request.
        std::optional<Status> remindersAfter;
        // The answer the request itself returns, apart from the status read afterwards. The two
        // can disagree, as in the last row.
        bool requestGranted;
        Outcome outcome;
        State eventState;
        State reminderState;
        // With both sources undecided this holds the event request alone, because that one
        // question settles both. Reminders are asked for by themselves when events are already
        // decided.
        QList<CalendarEntityType> requests;
        // Zero where access is missing: a source that may not be read must not be queried either.
        int eventQueries;
        int reminderQueries;
    };
    const auto E = CalendarEntityType::Event;
    const auto R = CalendarEntityType::Reminder;
    // The last row, traced: events are undecided, so E is requested. The answer is yes but the
    // status stays NotDetermined; the service goes by the answer, reports Granted and queries
    // events once. Reminders are denied, so the result is success(1, true).
    const Case cases[] = {
        {"both allowed",
         Status::FullAccess,
         Status::FullAccess,
         {},
         {},
         false,
         Outcome::success(1, false),
         State::Granted,
         State::Granted,
         {},
         1,
         1},
        {"both undecided, both allowed",
         Status::NotDetermined,
         Status::NotDetermined,
         Status::FullAccess,
         Status::FullAccess,
         true,
         Outcome::success(1, false),
         State::Granted,
         State::Granted,
         {E},
         1,
         1},
        {"both denied",
         Status::Denied,
         Status::Restricted,
         {},
         {},
         false,
         Outcome::permissionDenied(),
         State::Denied,
         State::Restricted,
         {},
         0,
         0},
        {"write-only counts as denied",
         Status::WriteOnly,
         Status::Denied,
         {},
         {},
         false,
         Outcome::permissionDenied(),
         State::Denied,
         State::Denied,
         {},
         0,
         0},
        {"events denied, reminders refused but undecided",
         Status::Denied,
         Status::NotDetermined,
         {},
         {},
         false,
         Outcome::needsUserAction(),
         State::Denied,
         State::NotDetermined,
         {R},
         0,
         0},
        {"events denied, reminders allowed",
         Status::Denied,
         Status::FullAccess,
         {},
         {},
         false,
         Outcome::success(0, true),
         State::Denied,
         State::Granted,
         {},
         0,
         1},
        {"allowed but the status lags behind",
         Status::NotDetermined,
         Status::Denied,
         {},
         {},
         true,
         Outcome::success(1, true),
         State::Granted,
         State::Denied,
         {E},
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake clears the request list and the query counters, which would otherwise add up
        // over the rows and break the exact counts below.
        store = FakeCalendarStore();
        store.eventStatus = c.events;
        store.reminderStatus = c.reminders;
        store.eventStatusAfterRequest = c.eventsAfter;
        store.reminderStatusAfterRequest = c.remindersAfter;
        store.eventRequestResult = {c.requestGranted, std::nullopt};
        store.reminderRequestResult = {c.requestGranted, std::nullopt};
        store.eventList = {event(QStringLiteral("e"), QStringLiteral("Event"), at(9))};
        // A new service for each row, so that a grant or a question from the row before does not
        // carry over.
        restart();
        EXPECT_EQ(refresh(), c.outcome);
        EXPECT_EQ(service->authorizationState(), c.eventState);
        EXPECT_EQ(service->reminderAuthorizationState(), c.reminderState);
        EXPECT_EQ(store.requests, c.requests);
        EXPECT_EQ(store.eventQueries, c.eventQueries);
        EXPECT_EQ(store.reminderQueries, c.reminderQueries);
        // In this table only a denial counts as a failed refresh. Waiting for the user's decision
        // does not.
        EXPECT_EQ(service->lastRefreshFailed(), c.outcome == Outcome::permissionDenied());
        // A success with one source missing still records its time.
        EXPECT_EQ(service->lastRefreshAt().has_value(), c.outcome.kind == Outcome::Kind::Success);
        EXPECT_FALSE(service->isRefreshing());
    }
    // The optimistic grant lasts one refresh: the next one asks again.
    store.requests.clear();
    // The store still holds the last row: undecided events and a yes for an answer. Had the
    // service kept that grant, the request list would stay empty here.
    refresh();
    EXPECT_EQ(store.requests, (QList<CalendarEntityType>{CalendarEntityType::Event}));
}

// A refresh of its own may put the question once per run, and only a question that was really
// shown uses this up. After the list is cleared, the requests add up to 1 after two automatic
// refreshes, 2 after the manual one and 3 after the restart.
TEST_F(CalendarImportServiceTest, RefreshesNobodyAskedForPutOneQuestionPerRun)
{
    const auto E = CalendarEntityType::Event;
    store.eventStatus = Status::NotDetermined;
    store.reminderStatus = Status::NotDetermined;
    // The question could not be shown (the guide is open, or nothing to read): not counted.
    store.eventRequestResult = {false, QStringLiteral("NotShown"), false};
    restart();
    EXPECT_EQ(refresh(CalendarImportRefreshReason::Automatic), Outcome::needsUserAction());
    EXPECT_EQ(refresh(CalendarImportRefreshReason::Automatic), Outcome::needsUserAction());
    EXPECT_EQ(store.requests, (QList<CalendarEntityType>{E, E})) << "one request for both kinds, each time";
    // Shown and closed without an answer: both kinds stay undecided, and no refresh of its own
    // asks again in this run.
    store.eventRequestResult = {false, QStringLiteral("Dismissed"), true};
    store.requests.clear();
    EXPECT_EQ(refresh(CalendarImportRefreshReason::Automatic), Outcome::needsUserAction());
    EXPECT_EQ(refresh(CalendarImportRefreshReason::Automatic), Outcome::needsUserAction());
    EXPECT_EQ(store.requests, (QList<CalendarEntityType>{E}));
    EXPECT_EQ(service->authorizationState(), State::NotDetermined);
    EXPECT_EQ(service->reminderAuthorizationState(), State::NotDetermined);
    // The user's own fetch asks; the next start asks again too.
    EXPECT_EQ(refresh(CalendarImportRefreshReason::Manual), Outcome::needsUserAction());
    // The used-up question binds automatic refreshes only, so the manual one raises the count from
    // 1 to 2.
    EXPECT_EQ(store.requests.size(), 2);
    // The limit does not outlive the service, so the automatic refresh after this may ask again.
    restart();
    refresh(CalendarImportRefreshReason::Automatic);
    EXPECT_EQ(store.requests.size(), 3);
}

// Four items go in and two come out as new: the cancelled event is dropped, and the review is
// already known as ignored.
TEST_F(CalendarImportServiceTest, FetchesTheLocalDayAndKeepsHandledCandidatesWhenTheyAreGone)
{
    grantBoth();
    store.eventList = {event(QStringLiteral("a"), QStringLiteral("Standup"), at(9)),
                       event(QStringLiteral("b"), QStringLiteral("Review"), at(14))};
    CalendarEvent cancelled = event(QStringLiteral("c"), QStringLiteral("Cancelled"), at(10));
    cancelled.isCancelled = true;
    store.eventList.push_back(cancelled);
    store.reminderList = {
        reminder(QStringLiteral("r"), QStringLiteral("Rent"), {QDate(2026, 3, 10), std::nullopt})};
    // A key is made of the kind, the id and the start in epoch seconds, so the same id at another
    // time is another candidate. It has to match exactly, or the review would count as new.
    memory->states.insert(QStringLiteral("calendar:b:") + QString::number(at(14).toSecsSinceEpoch()),
                          CalendarImportCandidateState::Ignored);

    EXPECT_EQ(refresh(), Outcome::success(2, false));
    // Local midnight is 23:00 of the evening before in the terms of at(), so the window for the
    // 10th runs from 23:00 on the 9th to 23:00 on the 10th.
    EXPECT_EQ(store.lastWindow, (std::pair{at(23, 0, 9), at(23, 0, 10)}));
    EXPECT_EQ(store.resetCount, 1);
    // A reminder with a date but no time takes the start of that local day for its key, which also
    // sorts it ahead of the standup.
    const QString rent = QStringLiteral("reminder:r:") + QString::number(at(23, 0, 9).toSecsSinceEpoch());
    const QString standup = QStringLiteral("calendar:a:") + QString::number(at(9).toSecsSinceEpoch());
    EXPECT_EQ(pendingKeys(), (QStringList{rent, standup}));

    // The standup is handled, then both items leave the calendar: the handled one stays.
    service->setCandidateState(standup, CalendarImportCandidateState::Added);
    memory->states.insert(standup, CalendarImportCandidateState::Added);
    store.eventList.clear();
    store.reminderList.clear();
    // The rent was still pending, so it disappears together with its reminder.
    EXPECT_EQ(refresh(), Outcome::success(0, false));
    ASSERT_EQ(service->candidates().size(), 1);
    EXPECT_EQ(service->candidates()[0].sourceKey, standup);
    EXPECT_EQ(service->candidateStates().value(standup), CalendarImportCandidateState::Added);
    EXPECT_TRUE(service->pendingCandidates().isEmpty());

    // A pending candidate fetched again is not new.
    store.reminderList = {
        reminder(QStringLiteral("r"), QStringLiteral("Rent"), {QDate(2026, 3, 10), std::nullopt})};
    // The rent had been dropped, so it counts as new once more. The refresh after that finds it
    // already pending and counts 0.
    EXPECT_EQ(refresh(), Outcome::success(1, false));
    EXPECT_EQ(refresh(), Outcome::success(0, false));
}

// The good refresh leaves one candidate and a time. The failing one must keep both, so that a
// calendar that cannot be read for a moment does not empty the list.
TEST_F(CalendarImportServiceTest, AFailedFetchChangesNothingAndIsLogged)
{
    grantBoth();
    store.eventList = {event(QStringLiteral("a"), QStringLiteral("Standup"), at(9))};
    ASSERT_EQ(refresh(), Outcome::success(1, false));
    const auto lastRefresh = service->lastRefreshAt();
    // Moves the clock away from the first refresh; without this a wrongly updated time would
    // compare equal.
    clock.advance(std::chrono::minutes(10));
    store.eventsThrow = true;
    // Created after the good refresh, so the lines it collects belong to the failing one.
    MemoryLogSink log;
    EXPECT_EQ(refresh(CalendarImportRefreshReason::Automatic), Outcome::failed());
    EXPECT_TRUE(service->lastRefreshFailed());
    EXPECT_FALSE(service->isRefreshing());
    EXPECT_EQ(service->lastRefreshAt(), lastRefresh);
    EXPECT_EQ(service->pendingCandidates().size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral(
        "calendar_import_refresh_failed reason=automatic error_type=vellomark::CalendarStoreError")));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "calendar_import_refresh_started reason=automatic event_auth=granted reminder_auth=granted")));
    // Titles are the user's own data and must stay out of the log, whichever line is written.
    for (const auto& entry : log.entries()) {
        EXPECT_EQ(entry.category, QStringLiteral("calendar-import"));
        EXPECT_FALSE(entry.line.contains(QStringLiteral("Standup")));
    }
}

// The toolbar hears of the calendars a fetch left out once the fetch is done, and no longer
// once one reads them again.
TEST_F(CalendarImportServiceTest, TheCalendarsAFetchLeftOutAreItsStatusUntilReadAgain)
{
    grantBoth();
    const CalendarSkippedSource generated{QStringLiteral("/home/someone/generated.ics"),
                                          QStringLiteral("generated.ics"),
                                          CalendarSkippedSource::Reason::TooManyItems};
    store.skipped = {generated};
    std::vector<std::vector<CalendarSkippedSource>> told;
    // Takes a snapshot inside each signal, which is what a listener would read at that moment.
    QObject::connect(service.get(), &CalendarImportStatus::statusChanged,
                     [&] { told.push_back(service->skippedCalendars()); });
    // A calendar that was left out does not make the result partial: the flag stays false.
    ASSERT_EQ(refresh(), Outcome::success(0, false));
    ASSERT_FALSE(told.empty());
    // Only the last snapshot is compared, since a refresh may signal more than once.
    EXPECT_EQ(told.back(), std::vector<CalendarSkippedSource>{generated});
    store.skipped.clear();
    ASSERT_EQ(refresh(), Outcome::success(0, false));
    // This also proves that the second refresh signalled: without a signal the last snapshot would
    // still name the calendar.
    EXPECT_TRUE(told.back().empty());
}

// The service has to keep track of each running refresh. A plain flag would be cleared by the
// first to end while the second still waits.
TEST_F(CalendarImportServiceTest, OverlappingRefreshesStayRefreshingUntilTheLastEnds)
{
    grantBoth();
    store.holdReminderFetches = true;
    int finished = 0;
    // The lambda has to be a named local: its coroutine reaches the captures through the lambda
    // object after it resumes, and a temporary one would be gone by then.
    auto run = [&]() -> QCoro::Task<void> {
        auto task = service->refresh(CalendarImportRefreshReason::Automatic);
        co_await std::move(task);
        ++finished;
    };
    auto first = run();
    auto second = run();
    // Both refreshes must be inside the held read before one is answered, or they would not
    // overlap.
    ASSERT_TRUE(waitUntil([&] { return store.reminderQueries == 2; }));
    EXPECT_TRUE(service->isRefreshing());
    store.answerHeldFetch();
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    EXPECT_TRUE(service->isRefreshing());
    store.answerHeldFetch();
    ASSERT_TRUE(waitUntil([&] { return finished == 2; }));
    EXPECT_FALSE(service->isRefreshing());
}

} // namespace

// The quit cuts off what a refresh waits for (a question, the poll after it, a read): the
// refresh ends at once as stopped, merges nothing, and its coroutine is not left waiting
// (a frame left behind is a leak at exit). An answer that comes later is ignored.
TEST_F(CalendarImportServiceTest, TheQuitEndsARefreshWhereverItWaits)
{
    // The points where a refresh can be suspended. Each has its own setup in the first switch and
    // its own sign of having been reached in the second.
    enum class Waits { Question, PollAfterTheAnswer, Read };
    const struct {
        const char* name;
        Waits waits;
    } cases[] = {{"question", Waits::Question},
                 {"poll after the answer", Waits::PollAfterTheAnswer},
                 {"read", Waits::Read}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store = FakeCalendarStore{};
        restart();
        // Gives the refresh something to import; with an empty calendar the checks for no
        // candidates would prove nothing.
        store.eventList = {event(QStringLiteral("e1"), QStringLiteral("Dentist"), at(14))};
        switch (c.waits) {
        case Waits::Question:
            store.holdAccessRequests = true;
            break;
        case Waits::PollAfterTheAnswer:
            // Granted, but the status stays undecided: the service polls it on the clock.
            store.eventRequestResult = {true, std::nullopt};
            break;
        case Waits::Read:
            // Without access the refresh would stop at the question and never come to the read.
            grantBoth();
            store.holdReminderFetches = true;
            break;
        }
        std::optional<Outcome> outcome;
        auto run = [&]() -> QCoro::Task<void> {
            auto task = service->refresh(CalendarImportRefreshReason::Manual);
            outcome = co_await std::move(task);
        };
        auto running = run();
        // A quit posted too early would test another path, so this waits for the sign of the
        // intended point: a request made, a timer pending on the clock, or a reminder query.
        ASSERT_TRUE(waitUntil([&] {
            switch (c.waits) {
            case Waits::Question:
                return !store.requests.isEmpty();
            case Waits::PollAfterTheAnswer:
                return clock.pendingCount() > 0;
            case Waits::Read:
                return store.reminderQueries == 1;
            }
            return false;
        }));
        // The refresh must still be suspended here, or the outcome below could come from one that
        // ended by itself.
        ASSERT_FALSE(outcome.has_value());

        // The hub delivers during post(), so the refresh resumes and finishes before this call
        // returns.
        NotificationHub::defaultHub().post(NotificationName::applicationTerminationRequested);
        ASSERT_TRUE(outcome.has_value()) << "ended inside the quit, before the event loop turns again";
        EXPECT_EQ(outcome->kind, Outcome::Kind::Stopped);
        EXPECT_TRUE(service->isStopped());
        EXPECT_FALSE(service->isRefreshing());
        EXPECT_TRUE(service->candidates().isEmpty());

        // The late answers are released whatever the case, and the clock moves on so that a poll
        // left behind would fire. None of this may add a candidate.
        store.answerHeldRequest();
        store.answerHeldFetch();
        clock.advance(std::chrono::seconds(5));
        QCoreApplication::processEvents();
        EXPECT_TRUE(service->candidates().isEmpty());
        auto again = service->refresh(CalendarImportRefreshReason::Manual);
        const Outcome later = awaitTask(std::move(again));
        EXPECT_EQ(later.kind, Outcome::Kind::Stopped) << "nothing starts after the quit";
    }
}

// A service that goes while a refresh waits ends that refresh too, touching nothing of it.
TEST_F(CalendarImportServiceTest, AServiceThatGoesEndsTheRefreshThatWaitsOnIt)
{
    grantBoth();
    store.holdReminderFetches = true;
    std::optional<Outcome> outcome;
    auto run = [&]() -> QCoro::Task<void> {
        auto task = service->refresh(CalendarImportRefreshReason::Automatic);
        outcome = co_await std::move(task);
    };
    auto running = run();
    ASSERT_TRUE(waitUntil([&] { return store.reminderQueries == 1; }));
    // Destroying the service has to resume the waiting coroutine. After that run() touches only
    // its task and the outcome, not the service pointer, which is already null.
    service.reset();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->kind, Outcome::Kind::Stopped);
    // The answer now comes for a refresh that has ended; resuming it again would use the destroyed
    // service.
    store.answerHeldFetch();
    QCoreApplication::processEvents();
}
