/*
 * Gives calendar import tests a fixed time, builders for events and reminders, and a fixture that
 * joins a fake store, a memory over the user defaults and the import service on one fake clock. A
 * test fills the store and then calls refresh(), which drives the service's coroutine by
 * processing Qt events and advancing the clock in turn. restart() replaces the memory and the
 * service but keeps the store, the defaults and the clock, so a test can see what outlives the
 * service.
 */
#pragma once

#include "CalendarImport/Core/CalendarImportMemoryStore.h"
#include "CalendarImport/Core/CalendarImportService.h"
#include "support/FakeCalendarStore.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>

#include <memory>

namespace vellomark::test {

inline const QTimeZone kCalendarZone{QByteArrayLiteral("Europe/Berlin")};

// 10 March 2026, 09:00 in Berlin.
inline QDateTime calendarNow()
{
    // Berlin is still at UTC+1 on this date, so 08:00 UTC is 09:00 there.
    return QDateTime(QDate(2026, 3, 10), QTime(8, 0), QTimeZone::utc());
}

// The hour is in UTC, not in kCalendarZone: at(23, 30) is already 00:30 on 11 March in Berlin.
inline QDateTime at(int hour, int minute = 0, int day = 10)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone::utc());
}

inline CalendarEvent event(const QString& id, const QString& title, const QDateTime& start,
                           bool allDay = false)
{
    CalendarEvent event;
    event.calendarItemIdentifier = id;
    event.title = title;
    event.startDate = start;
    event.endDate = start.addSecs(3600);
    event.isAllDay = allDay;
    event.calendarTitle = QStringLiteral("Home");
    return event;
}

inline CalendarReminder reminder(const QString& id, const QString& title, const CalendarDueDate& due)
{
    return CalendarReminder{id, title, due, QStringLiteral("Tasks")};
}

// A calendar store, memory and service over a temporary home, on a fake clock.
class CalendarImportTest : public IsolatedHomeTest {
protected:
    void grantBoth()
    {
        store.eventStatus = CalendarAuthorizationStatus::FullAccess;
        store.reminderStatus = CalendarAuthorizationStatus::FullAccess;
    }

    // A new service, as after a restart (the memory is read again).
    void restart()
    {
        // The service was built on *memory, so it has to go before the next line destroys that
        // object.
        service.reset();
        memory = std::make_unique<CalendarImportMemoryStore>(defaults);
        service = std::make_unique<CalendarImportService>(store, *memory, kCalendarZone, clock);
    }

    // Runs a refresh to its end, moving the fake clock through the access poll's waits.
    CalendarImportRefreshOutcome
    refresh(CalendarImportRefreshReason reason = CalendarImportRefreshReason::Manual)
    {
        std::optional<CalendarImportRefreshOutcome> outcome;
        // The coroutine reaches outcome and reason through the lambda's captures, which live in
        // the lambda object and not in the coroutine frame. run must therefore stay a named local
        // that outlives the task.
        auto run = [&]() -> QCoro::Task<void> {
            auto task = service->refresh(reason);
            outcome = co_await std::move(task);
        };
        auto running = run();
        // The clock moves only while the outcome is still open after the events are processed, so
        // a refresh that ends without waiting leaves the time unchanged. The limit turns a refresh
        // that never ends into a failed expectation instead of a hang.
        for (int step = 0; !outcome && step < 1000; ++step) {
            QCoreApplication::processEvents();
            if (!outcome) {
                clock.advance(CalendarImportService::kAccessPollInterval);
            }
        }
        EXPECT_TRUE(outcome.has_value());
        return outcome.value_or(CalendarImportRefreshOutcome::failed());
    }

    // The order of these members matters: the service's initialiser uses the clock, the store and
    // the memory, and reverse destruction takes the service down first.
    FakeClock clock{calendarNow()};
    FakeCalendarStore store;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    std::unique_ptr<CalendarImportMemoryStore> memory = std::make_unique<CalendarImportMemoryStore>(defaults);
    std::unique_ptr<CalendarImportService> service =
        std::make_unique<CalendarImportService>(store, *memory, kCalendarZone, clock);
};

} // namespace vellomark::test
