// Reads one answer body as each friend-reminder operation does: the envelope with every
// payload type; a decoded value must keep the invariants its reader promises.

#include "Core/AIWebResult.h"
#include "Core/TextMetrics.h"
#include "FriendReminders/Service/FriendReminderModels.h"

#include <cstddef>
#include <cstdint>

using namespace vellomark;

namespace {

template <typename Payload> void read(const QByteArray& body, Payload (*decode)(const QJsonValue&))
{
    try {
        const auto envelope = AIWebResult<Payload>::decode(body, decode);
        static_cast<void>(envelope.isSuccess());
    } catch (const JsonDecodingError&) {
    }
}

void checkProfile(const QJsonValue& value)
{
    const FriendReminderProfile profile = FriendReminderProfile::fromJson(value);
    if (profile.dailySendLimit < 1 || profile.todaySentCount < 0 ||
        (profile.nickname && profile.nickname->trimmed().isEmpty()) ||
        (profile.nickname && graphemeCount(*profile.nickname) > kFriendNameMaxLength)) {
        __builtin_trap();
    }
}

// Names and messages are bounded as they are read; a reminder always has an identifier
// that is the same at every read.
void checkRecord(const QJsonValue& value)
{
    const FriendReminderRecord record = FriendReminderRecord::fromJson(value);
    if (graphemeCount(record.displayName) > kFriendNameMaxLength ||
        graphemeCount(record.message) > kFriendMessageMaxLength ||
        record.reminderID != FriendReminderRecord::fromJson(value).reminderID) {
        __builtin_trap();
    }
}

// Runs `checkValue` on the payload of the envelope in `body`, if there is one.
void check(const QByteArray& body, void (*checkValue)(const QJsonValue&))
{
    try {
        const auto envelope = AIWebResult<bool>::decode(body, [checkValue](const QJsonValue& value) {
            checkValue(value);
            return true;
        });
        static_cast<void>(envelope);
    } catch (const JsonDecodingError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    read<FriendReminderProfile>(body, &FriendReminderProfile::fromJson);
    read<FriendReminderSettings>(body, &FriendReminderSettings::fromJson);
    read<FriendInvitePreview>(body, &FriendInvitePreview::fromJson);
    read<FriendConnection>(body, &FriendConnection::fromJson);
    read<FriendReminderRecord>(body, &FriendReminderRecord::fromJson);
    read<QList<FriendConnection>>(body, &decodeFriendRequestsResponse);
    read<QList<FriendConnection>>(body, &decodeFriendContactsResponse);
    read<QList<FriendReminderRecord>>(body, &decodeFriendRemindersResponse);
    read<QList<FriendReminderRecord>>(body, &decodeFriendReminderDeliveriesResponse);
    check(body, &checkProfile);
    check(body, &checkRecord);
    return 0;
}
