/*
 * Remembers when each reminder key was recorded and keeps that map in the user defaults as JSON.
 * The constructor loads it once; after that the map in memory is what counts, and each change
 * rewrites the whole stored value. encode() and decode() mirror each other, with times as seconds
 * from 2001 so that fractions survive. prune() is what keeps the map from growing without end.
 */
#include "FlightReminders/DueTaskReminderHistory.h"

#include "FlightReminders/DueTaskReminderPolicy.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace vellomark {

namespace {

const QString kEntriesKey = QStringLiteral("entries");

// Seconds from 1970 to the reference date of the stored times, 2001-01-01T00:00:00Z.
constexpr qint64 kReferenceDateOffsetSeconds = 978'307'200;
// Stored times further than this from the reference date (about 3,000 years) are not
// read: they are no recording time and would not fit the date arithmetic.
constexpr double kLargestStoredSeconds = 1e11;

double storedSeconds(const QDateTime& at)
{
    // Works in whole milliseconds and divides last: 2001-01-01T00:00:01.500Z becomes 1.5, and a
    // time before 2001 becomes negative.
    return double(at.toMSecsSinceEpoch() - kReferenceDateOffsetSeconds * 1000) / 1000.0;
}

std::optional<QDateTime> dateFromStoredSeconds(double seconds)
{
    // Has to precede the rounding, as llround has no defined result for NaN or for values too
    // large for its type.
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLargestStoredSeconds) {
        return std::nullopt;
    }
    // Rounding restores the exact millisecond when the decimal fraction has no exact binary form.
    const qint64 milliseconds = std::llround(seconds * 1000.0) + kReferenceDateOffsetSeconds * 1000;
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

} // namespace

DueTaskReminderHistory::DueTaskReminderHistory(std::shared_ptr<UserDefaults> defaults)
    : defaults_(std::move(defaults))
{
    if (const auto data = defaults_->dataValue(kDefaultsKey)) {
        // Missing or unreadable data both start an empty history. The stored bytes stay as they
        // are until the next record() or a prune() that drops something.
        entries_ = decode(*data).value_or(QHash<QString, QDateTime>());
    }
}

QByteArray DueTaskReminderHistory::encode(const QHash<QString, QDateTime>& entries)
{
    QJsonObject encoded;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        encoded.insert(it.key(), storedSeconds(it.value()));
    }
    return QJsonDocument(QJsonObject{{kEntriesKey, encoded}}).toJson(QJsonDocument::Compact);
}

std::optional<QHash<QString, QDateTime>> DueTaskReminderHistory::decode(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonValue stored = document.object().value(kEntriesKey);
    if (!stored.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = stored.toObject();
    QHash<QString, QDateTime> entries;
    entries.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // One bad entry rejects the whole document; a partly read history is never returned.
        if (!it.value().isDouble()) {
            return std::nullopt;
        }
        const auto at = dateFromStoredSeconds(it.value().toDouble());
        if (!at) {
            return std::nullopt;
        }
        entries.insert(it.key(), *at);
    }
    return entries;
}

void DueTaskReminderHistory::record(const QString& reminderKey, const QDateTime& at)
{
    // A key recorded again takes the new time, so there is one entry per key.
    entries_.insert(reminderKey, at);
    persist();
}

void DueTaskReminderHistory::prune(const QSet<QUuid>& activeTaskIDs, const QDateTime& now)
{
    const QDateTime oldest = now.addSecs(-kRetentionSeconds);
    // An entry goes if it is too old, if its key yields no task ID, or if its task is not active.
    // One exactly kRetentionSeconds old stays, since the comparison is strict. An empty set of
    // active tasks clears the whole history.
    const qsizetype dropped = entries_.removeIf([&](QHash<QString, QDateTime>::iterator entry) {
        if (entry.value() < oldest) {
            return true;
        }
        const auto taskID = DueTaskReminderPolicy::taskID(entry.key());
        return !taskID || !activeTaskIDs.contains(*taskID);
    });
    // Skips the write when nothing was dropped, so repeated pruning costs no storage access.
    if (dropped > 0) {
        persist();
    }
}

void DueTaskReminderHistory::persist() const
{
    defaults_->setData(kDefaultsKey, encode(entries_));
}

} // namespace vellomark
