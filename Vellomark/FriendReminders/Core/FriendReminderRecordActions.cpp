/*
 * Runs the record buttons as coroutines whose parameters are taken by value, so each frame owns
 * its record, and the QPointer turns null if the store goes away during a wait. Accepting takes
 * three steps in a fixed order, report, poll and flight, while the other two actions end after one
 * store call.
 */
#include "FriendReminders/Core/FriendReminderRecordActions.h"

#include "Core/JsonCoding.h"
#include "FriendReminders/Service/FriendReminderStore.h"

#include <QUuid>

namespace vellomark {

QCoro::Task<void>
FriendReminderRecordActions::accept(QPointer<FriendReminderStore> store, FriendReminderRecord record,
                                    FriendDeliveryFlightRequest scheduleFriendReminderFlight)
{
    // Without a delivery ID there is nothing to report on, so the poll and the flight are left out
    // too.
    if (!store || !record.deliveryID) {
        co_return;
    }
    auto reporting = store->recordDeliveryAction(*record.deliveryID, FriendReminderDeliveryAction::Accepted,
                                                 uuidText(QUuid::createUuid()), std::nullopt);
    co_await std::move(reporting);
    if (!store) {
        co_return;
    }
    auto polling = store->pollDueDeliveries();
    const QList<FriendReminderRecord> due = co_await std::move(polling);
    if (!store) {
        co_return;
    }
    // The flight gets the freshly polled delivery, not the record the row was showing. The first
    // match ends the search; with no match the task ends without a flight.
    for (const FriendReminderRecord& delivery : due) {
        if (delivery.reminderID == record.reminderID) {
            if (scheduleFriendReminderFlight) {
                auto flying = scheduleFriendReminderFlight(delivery);
                co_await std::move(flying);
            }
            co_return;
        }
    }
}

QCoro::Task<void> FriendReminderRecordActions::reject(QPointer<FriendReminderStore> store,
                                                      FriendReminderRecord record)
{
    if (!store || !record.deliveryID) {
        co_return;
    }
    auto reporting = store->recordDeliveryAction(*record.deliveryID, FriendReminderDeliveryAction::Rejected,
                                                 uuidText(QUuid::createUuid()), std::nullopt);
    co_await std::move(reporting);
}

QCoro::Task<void> FriendReminderRecordActions::withdraw(QPointer<FriendReminderStore> store,
                                                        FriendReminderRecord record)
{
    if (store) {
        auto cancelling = store->cancelReminder(std::move(record));
        co_await std::move(cancelling);
    }
}

} // namespace vellomark
