/*
 * Sorts reminder records by direction for the filter picker and supplies its texts. The list and
 * the count go through one shared predicate, so the number in an option title agrees with the rows
 * shown for the same records. The raw names are written by toRaw and read back by searching its
 * results, which keeps both directions in step.
 */
#include "FriendReminders/Core/FriendReminderRecordFilter.h"

namespace vellomark {

namespace {

bool keeps(FriendReminderRecordFilter filter, const FriendReminderRecord& record)
{
    switch (filter) {
    case FriendReminderRecordFilter::all:
        return true;
    case FriendReminderRecordFilter::incoming:
        return isIncomingFriendReminderRecord(record);
    case FriendReminderRecordFilter::outgoing:
        return isOutgoingFriendReminderRecord(record);
    }
    // Reached only with a value outside the enum, which then keeps nothing.
    return false;
}

} // namespace

QString toRaw(FriendReminderRecordFilter filter)
{
    switch (filter) {
    case FriendReminderRecordFilter::all:
        return QStringLiteral("all");
    case FriendReminderRecordFilter::incoming:
        return QStringLiteral("incoming");
    case FriendReminderRecordFilter::outgoing:
        return QStringLiteral("outgoing");
    }
    return {};
}

// The comparison is exact: "incoming" is found, while "Incoming" or an empty text gives nothing. A
// new filter must be in kAllFriendReminderRecordFilters as well as in toRaw to be readable here.
std::optional<FriendReminderRecordFilter> friendReminderRecordFilterFromRaw(const QString& raw)
{
    for (FriendReminderRecordFilter filter : kAllFriendReminderRecordFilters) {
        if (toRaw(filter) == raw) {
            return filter;
        }
    }
    return std::nullopt;
}

bool isIncomingFriendReminderRecord(const FriendReminderRecord& record)
{
    const QString direction = record.direction.toUpper();
    return direction == QLatin1String("INCOMING") || direction == QLatin1String("RECEIVED");
}

bool isOutgoingFriendReminderRecord(const FriendReminderRecord& record)
{
    const QString direction = record.direction.toUpper();
    return direction == QLatin1String("OUTGOING") || direction == QLatin1String("SENT");
}

QList<FriendReminderRecord> friendReminderRecordFilterRecords(FriendReminderRecordFilter filter,
                                                              const QList<FriendReminderRecord>& records)
{
    QList<FriendReminderRecord> kept;
    for (const FriendReminderRecord& record : records) {
        if (keeps(filter, record)) {
            kept.append(record);
        }
    }
    return kept;
}

qsizetype friendReminderRecordFilterCount(FriendReminderRecordFilter filter,
                                          const QList<FriendReminderRecord>& records)
{
    // Counts in place, without building the filtered list.
    return std::count_if(records.begin(), records.end(),
                         [filter](const FriendReminderRecord& record) { return keeps(filter, record); });
}

QString friendReminderRecordFilterTitle(FriendReminderRecordFilter filter, const AppCopy& copy,
                                        qsizetype count)
{
    // Each word carries its own trailing space, so "Sent " and 3 give "Sent 3". The count is
    // printed as given; the caller has to pass the one that belongs to this filter.
    QString word;
    switch (filter) {
    case FriendReminderRecordFilter::all:
        word = copy.pick("All ", "全部 ");
        break;
    case FriendReminderRecordFilter::incoming:
        word = copy.pick("Received ", "发给我 ");
        break;
    case FriendReminderRecordFilter::outgoing:
        word = copy.pick("Sent ", "我发出 ");
        break;
    }
    return word + QString::number(count);
}

QString friendReminderRecordFilterEmptyText(FriendReminderRecordFilter filter, const AppCopy& copy)
{
    switch (filter) {
    // Leaves the switch for the general sentence at the end, which also serves a value outside the
    // enum.
    case FriendReminderRecordFilter::all:
        break;
    case FriendReminderRecordFilter::incoming:
        return copy.pick("No reminders received", "暂无发给我的提醒");
    case FriendReminderRecordFilter::outgoing:
        return copy.pick("No reminders sent", "暂无我发出的提醒");
    }
    return copy.pick("No friend reminders yet", "暂无好友提醒记录");
}

} // namespace vellomark
