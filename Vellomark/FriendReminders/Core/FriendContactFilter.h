#pragma once

#include "Core/AppCopy.h"
#include "FriendReminders/Service/FriendReminderModels.h"

#include <array>
#include <optional>

namespace vellomark {

// The five views of the contacts list. Pending shows the pairing requests waiting for an
// answer (incoming and outgoing); the others filter the contacts.
enum class FriendContactFilter { all, canRemind, canRemindMe, pending, muted };

inline constexpr std::array<FriendContactFilter, 5> kAllFriendContactFilters{
    FriendContactFilter::all, FriendContactFilter::canRemind, FriendContactFilter::canRemindMe,
    FriendContactFilter::pending, FriendContactFilter::muted};

QString toRaw(FriendContactFilter filter);
std::optional<FriendContactFilter> friendContactFilterFromRaw(const QString& raw);

// The chip title: the word, a space and the count ("Pending 3").
QString friendContactFilterTitle(FriendContactFilter filter, const AppCopy& copy, qsizetype count);

// The rows of `filter` in the order of the store's lists: `contacts` for every filter but
// pending, the requests whose status is PENDING (any letter case) for pending.
QList<FriendConnection> friendContactFilterRows(FriendContactFilter filter,
                                                const QList<FriendConnection>& contacts,
                                                const QList<FriendConnection>& requests);
qsizetype friendContactFilterCount(FriendContactFilter filter, const QList<FriendConnection>& contacts,
                                   const QList<FriendConnection>& requests);

} // namespace vellomark
