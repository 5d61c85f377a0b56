/*
 * Turns a record's delivery state, status and times into a word, a colour and a row action. Title
 * and colour share one lookup that tries the delivery state first and falls back to the status,
 * differing only for an expired delivery. The action is decided separately, from the delivery
 * state, the direction and the status.
 */
#include "FriendReminders/Core/FriendReminderRecordState.h"

#include "FriendReminders/Core/FriendReminderRecordFilter.h"

#include <optional>

namespace vellomark {

namespace {

using Tone = FriendReminderTone;

// Holds pointers to string literals, which live as long as the program, so a Word can be copied
// and returned freely.
struct Word {
    const char* english;
    const char* chinese;
    Tone tone;
};

// The pending rule: due (or scheduled) at or before now waits for pickup, else scheduled.
Word pendingWord(const FriendReminderRecord& record, const QDateTime& now)
{
    // The due time wins whenever it is set, even if the scheduled time is earlier: due 10:05,
    // scheduled 10:00 and now 10:02 still reads "Scheduled". A record with neither time reads the
    // same.
    const std::optional<QDateTime>& reference = record.dueAt ? record.dueAt : record.scheduledAt;
    if (reference && *reference <= now) {
        return {"Waiting pickup", "待接收", Tone::warning};
    }
    return {"Scheduled", "待发送", Tone::accent};
}

// The delivery table. EXPIRED only colours: its word comes from the status.
std::optional<Word> deliveryWord(const QString& state, const FriendReminderRecord& record,
                                 const QDateTime& now, bool forTitle)
{
    // Kept out of the table because its word depends on the time.
    if (state == QLatin1String("PENDING")) {
        return pendingWord(record, now);
    }
    struct Row {
        const char* state;
        Word word;
    };
    static constexpr Row kRows[] = {
        {"PENDING_CONFIRMATION", {"Needs approval", "待确认", Tone::warning}},
        {"CLAIMED", {"Delivering", "待送达", Tone::accent}},
        {"SHOWN", {"Shown", "已提醒", Tone::success}},
        {"SNOOZED", {"Snoozed", "已稍后", Tone::warning}},
        {"ADDED_TO_TODAY", {"Added", "已加入", Tone::success}},
        {"DISMISSED", {"Dismissed", "已知道", Tone::success}},
        {"REJECTED", {"Rejected", "已拒绝", Tone::secondaryText}},
        {"SKIPPED", {"Skipped", "已跳过", Tone::warning}},
        {"CANCELLED", {"Cancelled", "已撤回", Tone::secondaryText}},
    };
    for (const Row& row : kRows) {
        if (state == QLatin1String(row.state)) {
            return row.word;
        }
    }
    // Only tone() gets this row, so its empty words are never shown. A record with delivery state
    // EXPIRED and status DELIVERED is titled "Delivered" but coloured secondaryText.
    if (!forTitle && state == QLatin1String("EXPIRED")) {
        return Word{"", "", Tone::secondaryText};
    }
    return std::nullopt;
}

Word statusWord(const FriendReminderRecord& record)
{
    const QString status = record.status.toUpper();
    if (status == QLatin1String("DELIVERED")) {
        return {"Delivered", "已送达", Tone::success};
    }
    if (status == QLatin1String("CANCELLED")) {
        return {"Cancelled", "已撤回", Tone::secondaryText};
    }
    if (status == QLatin1String("EXPIRED")) {
        return {"Expired", "已过期", Tone::secondaryText};
    }
    // Any other status, an empty one included, also reads as scheduled.
    return {"Scheduled", "待发送", Tone::accent};
}

Word word(const FriendReminderRecord& record, const QDateTime& now, bool forTitle)
{
    if (record.deliveryState) {
        if (auto found = deliveryWord(record.deliveryState->toUpper(), record, now, forTitle)) {
            return *found;
        }
    }
    return statusWord(record);
}

} // namespace

QString FriendReminderRecordState::title(const FriendReminderRecord& record, const AppCopy& copy,
                                         const QDateTime& now)
{
    const Word found = word(record, now, true);
    return copy.pick(found.english, found.chinese);
}

FriendReminderTone FriendReminderRecordState::tone(const FriendReminderRecord& record, const QDateTime& now)
{
    return word(record, now, false).tone;
}

FriendReminderRecordAction friendReminderRecordAction(const FriendReminderRecord& record, bool isAddedToToday)
{
    // Checked before the direction, so a received reminder awaiting approval offers accept and
    // reject rather than "add to Today". Without a delivery ID it falls through to the direction
    // rules, since accept and reject could report nothing.
    if (record.deliveryState && record.deliveryState->toUpper() == QLatin1String("PENDING_CONFIRMATION") &&
        record.deliveryID) {
        return FriendReminderRecordAction::acceptReject;
    }
    if (isIncomingFriendReminderRecord(record)) {
        return isAddedToToday ? FriendReminderRecordAction::addedToToday
                              : FriendReminderRecordAction::addToToday;
    }
    if (isOutgoingFriendReminderRecord(record) && record.status.toUpper() == QLatin1String("SCHEDULED")) {
        return FriendReminderRecordAction::withdraw;
    }
    return FriendReminderRecordAction::none;
}

} // namespace vellomark
