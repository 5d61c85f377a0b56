#pragma once

#include "Core/LocalSettingsStore.h"
#include "Core/TaskStore.h"
#include "Core/TelemetryClient.h"
#include "FlightReminders/Core/FlightReminderRequests.h"
#include "FlightReminders/Core/ReminderScheduler.h"
#include "Platform/UserDefaults.h"
#include "Today/Core/TodayCalendarImport.h"
#include "TodayTestSupport.h"
#include "support/FakeClock.h"
#include "support/RecordingTelemetry.h"

#include <QCoroSignal>
#include <QDir>
#include <QObject>

#include <memory>
#include <vector>

namespace vellomark::test {

// A flight presenter that answers as told and keeps the tasks it was asked to fly.
class FakeFlightPresenter final : public ReminderScheduler {
public:
    QCoro::Task<ReminderScheduleOutcome> scheduleReminder(TodoTask task, FlightReminderActions,
                                                          ReminderScheduleOptions) override
    {
        tasks.push_back(task);
        co_return outcome;
    }
    void muteAllReminders(bool) override {}

    ReminderScheduleOutcome outcome = ReminderScheduleOutcome::shown();
    std::vector<TodoTask> tasks;
};

// A calendar import whose refreshes wait until the test releases them.
class FakeCalendarImport final : public QObject, public TodayCalendarImport {
    Q_OBJECT
public:
    class Status final : public CalendarImportStatus {
    public:
        CalendarImportAuthorizationState authorizationState() const override
        {
            return CalendarImportAuthorizationState::Granted;
        }
        CalendarImportAuthorizationState reminderAuthorizationState() const override
        {
            return CalendarImportAuthorizationState::Denied;
        }
        bool isRefreshing() const override { return false; }
        std::optional<QDateTime> lastRefreshAt() const override { return std::nullopt; }
    };
    struct Call {
        CalendarImportRefreshReason reason;
        bool showUserFeedback;
        std::optional<CalendarPrivacyPane> pane;
    };

    const CalendarImportStatus& status() const override { return status_; }
    QCoro::Task<void> refresh(CalendarImportRefreshReason reason, bool showUserFeedback,
                              std::optional<CalendarPrivacyPane> pane) override
    {
        calls.push_back({reason, showUserFeedback, pane});
        if (holds) {
            co_await qCoro(this, &FakeCalendarImport::released);
        }
    }
    void release() { emit released(); }

    bool holds = false;
    std::vector<Call> calls;

signals:
    void released();

private:
    Status status_;
};

// A task store (in memory unless a persistence is given), the settings in a file under `folder`, the flight
// gate over a fake presenter and a recording telemetry client, all on a fake clock at the reference time.
struct TodayActionServices {
    explicit TodayActionServices(const QString& folder, TodoTaskList seed = {},
                                 std::shared_ptr<TaskStorePersistence> persistence = nullptr)
        : defaults(
              std::make_shared<UserDefaults>(QDir(folder).filePath(QStringLiteral("UserDefaults.json")))),
          settings(defaults), store(std::move(seed), std::move(persistence), {}, clock),
          flights(store, settings, presenter, telemetry, PrivacyLogger(), clock, {})
    {
    }

    FakeClock clock{todayNow()};
    std::shared_ptr<UserDefaults> defaults;
    LocalSettingsStore settings;
    TaskStore store;
    FakeFlightPresenter presenter;
    RecordingTelemetry telemetry;
    FlightReminderRequests flights;
};

} // namespace vellomark::test
