#pragma once

#include "Core/Clock.h"
#include "Core/LocalSettingsStore.h"
#include "Core/PrivacyLogger.h"
#include "Core/TaskStore.h"
#include "Core/TelemetryClient.h"
#include "FlightReminders/Core/ReminderScheduler.h"
#include "FriendReminders/Service/FriendReminderStore.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace vellomark {

// Shows a due friend delivery as a flight reminder and reports its fate to the backend
// through the store: "shown" or "skipped" for the flight, then "added-to-today",
// "snoozed" and "dismissed" from the flight's actions (each with a fresh client event
// identifier, not awaited). The flight's primary action "Add to Today" appends the
// reminder to Today once: a task with source FRIEND_REMINDER whose source key is the
// trimmed reminder identifier. Friend flights skip the rate limiter and never count
// toward it. GUI thread only.
class FriendReminderFlightBridge final : public QObject {
    Q_OBJECT

public:
    // Brings the main window forward at the friend-reminders page.
    using OpenFriendReminders = std::function<void()>;

    static constexpr int kSnoozeSeconds = 600;

    FriendReminderFlightBridge(TaskStore& taskStore, LocalSettingsStore& settingsStore,
                               ReminderScheduler& reminderScheduler, FriendReminderStore& friendStore,
                               const TelemetryClient& telemetry, PrivacyLogger logger, Clock& clock,
                               OpenFriendReminders openFriendReminders, QObject* parent = nullptr);

    // A delivery that may not be shown (not received, awaiting confirmation, without a
    // delivery identifier) is skipped as an unsupported trigger with no report; with
    // reminders switched off it is reported "skipped" and skipped as muted.
    QCoro::Task<ReminderScheduleOutcome> scheduleFriendReminderFlight(FriendReminderRecord record);

    // The titles and actions of one friend flight, in the current language.
    FlightReminderActions makeFriendReminderFlightActions(const FriendReminderRecord& record);

    // The source key of the Today task of a reminder: its identifier without white
    // space at either end; nothing when that leaves nothing. Every duplicate check and
    // every save uses it.
    static std::optional<QString> todaySourceKey(const FriendReminderRecord& record);

    // Appends the reminder to Today unless a task with its source key exists (deleted ones
    // included). True when the reminder is in Today afterwards (added now or before);
    // false when it has no usable identifier.
    bool addToToday(const FriendReminderRecord& record);

private:
    void report(const QString& deliveryID, FriendReminderDeliveryAction action,
                std::optional<QDateTime> snoozeUntil = std::nullopt);
    void trackAction(const QString& action, const TelemetryProperties& extra = {}) const;
    void logSkipped(const QString& reason) const;

    TaskStore& taskStore_;
    LocalSettingsStore& settingsStore_;
    ReminderScheduler& reminderScheduler_;
    FriendReminderStore& friendStore_;
    const TelemetryClient& telemetry_;
    PrivacyLogger logger_;
    Clock& clock_;
    OpenFriendReminders openFriendReminders_;
};

} // namespace vellomark
