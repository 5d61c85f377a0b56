/*
 * Decides which connections a filter lists, how many there are and how the filter is written as
 * text. The rows and the count pick their source list by the same test and share the predicate
 * keeps, so a chip's number agrees with its rows when both get the same lists. Raw names are read
 * back by searching with toRaw itself, so the two directions cannot drift apart.
 */
#include "FriendReminders/Core/FriendContactFilter.h"

namespace vellomark {

namespace {

bool keeps(FriendContactFilter filter, const FriendConnection& contact)
{
    switch (filter) {
    case FriendContactFilter::all:
        return true;
    case FriendContactFilter::canRemind:
        return contact.iCanRemindThem;
    case FriendContactFilter::canRemindMe:
        return contact.theyCanRemindMe;
    case FriendContactFilter::pending:
        // The requests are filtered too: "pending" and "Pending" stay, an entry with another
        // status is dropped.
        return contact.status.toUpper() == QLatin1String("PENDING");
    case FriendContactFilter::muted:
        return contact.muted;
    }
    // Reached only by a value outside the enumerators, which then keeps nothing.
    return false;
}

} // namespace

QString toRaw(FriendContactFilter filter)
{
    switch (filter) {
    case FriendContactFilter::all:
        return QStringLiteral("all");
    case FriendContactFilter::canRemind:
        return QStringLiteral("canRemind");
    case FriendContactFilter::canRemindMe:
        return QStringLiteral("canRemindMe");
    case FriendContactFilter::pending:
        return QStringLiteral("pending");
    case FriendContactFilter::muted:
        return QStringLiteral("muted");
    }
    return {};
}

std::optional<FriendContactFilter> friendContactFilterFromRaw(const QString& raw)
{
    // The match is exact, so "canremind" gives nullopt. A new filter must also join
    // kAllFriendContactFilters, or its raw name is not read back.
    for (FriendContactFilter filter : kAllFriendContactFilters) {
        if (toRaw(filter) == raw) {
            return filter;
        }
    }
    return std::nullopt;
}

QString friendContactFilterTitle(FriendContactFilter filter, const AppCopy& copy, qsizetype count)
{
    QString word;
    switch (filter) {
    case FriendContactFilter::all:
        // Each word brings its own trailing space, since the count is appended directly: "Muted "
        // and 2 give "Muted 2".
        word = copy.pick("All ", "全部 ");
        break;
    case FriendContactFilter::canRemind:
        word = copy.pick("I can remind ", "我可以提醒 ");
        break;
    case FriendContactFilter::canRemindMe:
        word = copy.pick("Can remind me ", "可以提醒我 ");
        break;
    case FriendContactFilter::pending:
        word = copy.pick("Pending ", "待确认 ");
        break;
    case FriendContactFilter::muted:
        word = copy.pick("Muted ", "已静音 ");
        break;
    }
    return word + QString::number(count);
}

QList<FriendConnection> friendContactFilterRows(FriendContactFilter filter,
                                                const QList<FriendConnection>& contacts,
                                                const QList<FriendConnection>& requests)
{
    QList<FriendConnection> rows;
    // Both operands are lists of the same const type, so this binds to one of them without a copy.
    for (const FriendConnection& entry : filter == FriendContactFilter::pending ? requests : contacts) {
        if (keeps(filter, entry)) {
            rows.append(entry);
        }
    }
    return rows;
}

qsizetype friendContactFilterCount(FriendContactFilter filter, const QList<FriendConnection>& contacts,
                                   const QList<FriendConnection>& requests)
{
    qsizetype count = 0;
    for (const FriendConnection& entry : filter == FriendContactFilter::pending ? requests : contacts) {
        count += keeps(filter, entry) ? 1 : 0;
    }
    return count;
}

} // namespace vellomark
