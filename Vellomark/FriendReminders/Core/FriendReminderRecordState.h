#pragma once

#include "Core/AppCopy.h"
#include "FriendReminders/Core/FriendReminderTone.h"
#include "FriendReminders/Service/FriendReminderModels.h"

#include <QDateTime>

namespace vellomark {

// The state word and state colour of a reminder record: the delivery state decides when it
// names a known state, else the status; comparisons are upper-cased, never trimmed. A pending
// delivery reads "Waiting pickup" once its due time (or scheduled time) is at or before `now`.
struct FriendReminderRecordState {
    static QString title(const FriendReminderRecord& record, const AppCopy& copy, const QDateTime& now);
    static FriendReminderTone tone(const FriendReminderRecord& record, const QDateTime& now);
};

// What the action cell of a record row holds; the first rule that applies decides.
enum class FriendReminderRecordAction {
    // A delivery waiting for approval, with a delivery ID.
    acceptReject,
    // A received reminder already in Today.
    addedToToday,
    // A received reminder that may be added to Today.
    addToToday,
    // A sent reminder still scheduled.
    withdraw,
    none
};
FriendReminderRecordAction friendReminderRecordAction(const FriendReminderRecord& record,
                                                      bool isAddedToToday);

} // namespace vellomark
