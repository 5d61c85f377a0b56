#pragma once

#include "FlightReminders/Core/FlightReminderTypes.h"
#include "FriendReminders/Service/FriendReminderModels.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>

namespace vellomark {

class FriendReminderStore;

// The environment's flight for a due friend delivery.
using FriendDeliveryFlightRequest =
    std::function<QCoro::Task<ReminderScheduleOutcome>(FriendReminderRecord record)>;

// The buttons of a record row, shared by the records panel and its modal. Each returns the
// running task (callers may drop it: it runs to its end whatever happens to the view) and
// checks after every wait that the store still exists. Accept and Reject send a fresh client
// event identifier on each click.
struct FriendReminderRecordActions {
    // Reports "accepted", polls the due deliveries and, when this reminder is among them,
    // shows it as a flight.
    static QCoro::Task<void> accept(QPointer<FriendReminderStore> store, FriendReminderRecord record,
                                    FriendDeliveryFlightRequest scheduleFriendReminderFlight);
    // Reports "rejected".
    static QCoro::Task<void> reject(QPointer<FriendReminderStore> store, FriendReminderRecord record);
    // Cancels a sent reminder.
    static QCoro::Task<void> withdraw(QPointer<FriendReminderStore> store, FriendReminderRecord record);
};

} // namespace vellomark
