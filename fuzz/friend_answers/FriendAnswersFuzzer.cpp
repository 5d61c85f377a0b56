// Reads one answer body as each friend-reminder operation does: the envelope with every
// payload type; a decoded value must keep the invariants its reader promises.

#include "Core/AIWebResult.h"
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
        (profile.nickname && profile.nickname->trimmed().isEmpty())) {
        __builtin_trap();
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
    try {
        const auto envelope = AIWebResult<bool>::decode(body, [](const QJsonValue& value) {
            checkProfile(value);
            return true;
        });
        static_cast<void>(envelope);
    } catch (const JsonDecodingError&) {
    }
    return 0;
}
