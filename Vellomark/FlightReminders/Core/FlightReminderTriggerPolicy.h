#pragma once

#include <QSet>
#include <QString>

namespace vellomark {

// The reasons for which a task flight may be asked for, and those among them that
// product events trigger (which the environment refuses to repeat for one task within
// 2 s).
struct FlightReminderTriggerPolicy {
    static inline const QString kDemoFlight = QStringLiteral("demo_flight");
    static inline const QString kDueTaskReminder = QStringLiteral("due_task_reminder");
    static inline const QString kManualTaskCreated = QStringLiteral("manual_task_created");
    static inline const QString kTaskEdited = QStringLiteral("task_edited");
    static inline const QString kNextActionChanged = QStringLiteral("next_action_changed");
    static inline const QString kTaskConfirmed = QStringLiteral("task_confirmed");

    static const QSet<QString>& allowedReasons();
    static const QSet<QString>& productTriggeredReasons();
};

} // namespace vellomark
