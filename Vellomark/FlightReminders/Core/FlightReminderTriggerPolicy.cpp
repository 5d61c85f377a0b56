/*
 * Builds each reason set once, on its first call, and returns a reference to that same set from
 * then on; the product-triggered set leaves out the demo and due-task reasons.
 */
#include "FlightReminders/Core/FlightReminderTriggerPolicy.h"

namespace vellomark {

const QSet<QString>& FlightReminderTriggerPolicy::allowedReasons()
{
    static const QSet<QString> kReasons{kDemoFlight, kDueTaskReminder,   kManualTaskCreated,
                                        kTaskEdited, kNextActionChanged, kTaskConfirmed};
    return kReasons;
}

const QSet<QString>& FlightReminderTriggerPolicy::productTriggeredReasons()
{
    static const QSet<QString> kReasons{kManualTaskCreated, kTaskEdited, kNextActionChanged, kTaskConfirmed};
    return kReasons;
}

} // namespace vellomark
