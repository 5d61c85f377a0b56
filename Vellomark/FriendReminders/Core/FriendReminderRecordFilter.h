#pragma once

#include "Core/AppCopy.h"
#include "FriendReminders/Service/FriendReminderModels.h"

#include <array>
#include <optional>

namespace vellomark {

// The direction filters of the reminder records, in the order the picker shows them.
enum class FriendReminderRecordFilter { all, incoming, outgoing };

inline constexpr std::array<FriendReminderRecordFilter, 3> kAllFriendReminderRecordFilters{
    FriendReminderRecordFilter::all, FriendReminderRecordFilter::incoming,
    FriendReminderRecordFilter::outgoing};

QString toRaw(FriendReminderRecordFilter filter);
std::optional<FriendReminderRecordFilter> friendReminderRecordFilterFromRaw(const QString& raw);

// Direction "INCOMING" or "RECEIVED", respectively "OUTGOING" or "SENT", upper-cased but never
// trimmed. A record may be neither.
bool isIncomingFriendReminderRecord(const FriendReminderRecord& record);
bool isOutgoingFriendReminderRecord(const FriendReminderRecord& record);

// The records the filter keeps, in their order; only `all` keeps those of neither direction.
QList<FriendReminderRecord> friendReminderRecordFilterRecords(FriendReminderRecordFilter filter,
                                                              const QList<FriendReminderRecord>& records);
qsizetype friendReminderRecordFilterCount(FriendReminderRecordFilter filter,
                                          const QList<FriendReminderRecord>& records);
// The option title: the word, a space and the count ("Received 25").
QString friendReminderRecordFilterTitle(FriendReminderRecordFilter filter, const AppCopy& copy,
                                        qsizetype count);
// The line shown while the filter keeps nothing.
QString friendReminderRecordFilterEmptyText(FriendReminderRecordFilter filter, const AppCopy& copy);

} // namespace vellomark
