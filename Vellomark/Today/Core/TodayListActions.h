#pragma once

#include "Core/AppCopy.h"
#include "Core/Clock.h"
#include "Core/TodoTask.h"
#include "FlightReminders/Core/FlightReminderTypes.h"
#include "Today/Core/EditedTask.h"
#include "Today/Core/TaskFeedback.h"
#include "Today/Core/TodayCalendarImport.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace vellomark {

class FlightReminderRequests;
class TaskStore;
class TelemetryClient;

// What the Today page does to tasks and how it tells the user: the guarded row changes
// (complete or reopen, delete, snooze), the feedback bar's message with its 2 s lifetime
// and Undo (also reached by Edit > Undo; a snooze has none), the editor's create and edit
// handlers with their telemetry and flights, the demo flight, the calendar refreshes, the page's current date
// with its 15 s deadline clock and 600 s calendar clock, and the flight asked for whenever the store's first
// active task changes. One exists per page and dies with it: its timers go with it, and a
// flight or refresh that finishes later finds it gone and does nothing. GUI thread only.
class TodayListActions : public QObject {
    Q_OBJECT
public:
    struct Services {
        TaskStore& taskStore;
        const TelemetryClient& telemetry;
        FlightReminderRequests& flights;
        Clock& clock;
        // The texts in the interface language at the moment of use.
        std::function<AppCopy()> copy;
        // The page's calendar import; none leaves every calendar refresh empty.
        std::shared_ptr<TodayCalendarImport> calendarImport;
    };

    static constexpr std::chrono::milliseconds kFeedbackLifetime{2000};
    static constexpr std::chrono::milliseconds kPendingGuard{160};
    static constexpr std::chrono::milliseconds kDeadlineInterval{15000};
    static constexpr std::chrono::milliseconds kCalendarInterval{600000};
    static constexpr int kSnoozeMinutes = 10;

    explicit TodayListActions(Services services, QObject* parent = nullptr);
    ~TodayListActions() override;

    // The page appeared: renews the date, completes long-expired tasks, starts the two
    // clocks (first ticks one interval later) and an automatic calendar refresh.
    void appear();

    QDateTime currentDate() const { return currentDate_; }
    const std::optional<TaskFeedback>& feedback() const { return feedback_; }
    const QSet<QUuid>& pendingTaskIDs() const { return pending_; }
    const TodayCalendarImport* calendarImport() const { return services_.calendarImport.get(); }

    // Runs `action` as one change of task `taskID` unless a change of that task started less
    // than 0.16 s ago; returns whether it ran.
    bool mutate(const QUuid& taskID, const std::function<void()>& action);

    // The row actions, given the task as the row drew it (taken by value: the row's own copy
    // changes when the store does).
    void toggleTask(TodoTask task);
    void deleteTask(TodoTask task);
    void snoozeTask(TodoTask task);

    // Shows `message` for 2 s, replacing what the bar showed.
    void showFeedback(const QString& message, std::optional<TaskFeedback::Action> action = std::nullopt);
    // Whether the message shown can be taken back (it offers Undo).
    bool canUndo() const { return feedback_ && feedback_->canUndo(); }
    // The bar's Undo and Edit > Undo: takes back what the message reports and clears the bar.
    void undo();

    // The editor's save handlers. `createTask` returns the stored task.
    TodoTask createTask(const EditedTask& edited);
    // Changes the task the editor was opened for; a task that is gone changes nothing and
    // is reported in the bar.
    void editTask(TodoTask original, const EditedTask& edited);

    // The header's demo flight: a skipped flight is reported in the bar.
    void showDemoFlight();
    // One calendar refresh with the page's steps.
    void refreshCalendarImports(CalendarImportRefreshReason reason, bool showUserFeedback,
                                std::optional<CalendarPrivacyPane> preferredPane);

signals:
    void feedbackChanged();
    void pendingTaskIDsChanged();
    void currentDateChanged(const QDateTime& date);

private:
    void present(TaskFeedback feedback);
    QCoro::Task<void> runDemoFlight();
    QCoro::Task<void> runCalendarRefresh(CalendarImportRefreshReason reason, bool showUserFeedback,
                                         std::optional<CalendarPrivacyPane> preferredPane);
    void deadlineTick();
    void calendarTick();
    void watchNextAction();
    std::optional<QUuid> firstActiveTaskID() const;

    Services services_;
    QDateTime currentDate_;
    std::optional<TaskFeedback> feedback_;
    std::unique_ptr<ClockTimer> feedbackTimer_;
    QSet<QUuid> pending_;
    std::map<QUuid, std::unique_ptr<ClockTimer>> pendingTimers_;
    std::unique_ptr<ClockTimer> deadlineClock_;
    std::unique_ptr<ClockTimer> calendarClock_;
    std::optional<QUuid> nextActionID_;
};

} // namespace vellomark
