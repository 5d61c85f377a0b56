/*
 * Holds the shown due-task reminders in memory and copies changes to user defaults as JSON. The
 * constructor loads them once through decode(); lookups then use the map alone, while record() and
 * prune() change it and write it back whole through persist(). Keys are plain text here except in
 * prune(), which asks DueTaskReminderPolicy for the task identifier inside them.
 */
#include "FlightReminders/Core/DueTaskReminderHistory.h"

#include "Core/JsonCoding.h"
#include "FlightReminders/Core/DueTaskReminderPolicy.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vellomark {

namespace {

const QString kEntriesKey = QStringLiteral("entries");

} // namespace

DueTaskReminderHistory::DueTaskReminderHistory(std::shared_ptr<UserDefaults> defaults)
    : defaults_(std::move(defaults))
{
    // `defaults` must not be null: it is used here and at each write without a check.
    if (const auto data = defaults_->dataValue(kDefaultsKey)) {
        entries_ = decode(*data).value_or(QHash<QString, QDateTime>());
    }
}

QByteArray DueTaskReminderHistory::encode(const QHash<QString, QDateTime>& entries)
{
    QJsonObject encoded;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        encoded.insert(it.key(), referenceDateSeconds(it.value()));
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
        // One unusable entry rejects the whole data: entries of {"a": 60, "b": "x"} give nothing,
        // not just "a".
        if (!it.value().isDouble()) {
            return std::nullopt;
        }
        const auto at = dateFromReferenceDateSeconds(it.value().toDouble());
        if (!at) {
            return std::nullopt;
        }
        entries.insert(it.key(), *at);
    }
    return entries;
}

void DueTaskReminderHistory::record(const QString& reminderKey, const QDateTime& at)
{
    // Recording a key again replaces its time, so its 30 days start anew.
    entries_.insert(reminderKey, at);
    persist();
}

void DueTaskReminderHistory::prune(const QSet<QUuid>& activeTaskIDs, const QDateTime& now)
{
    const QDateTime oldest = now.addSecs(-kRetentionSeconds);
    const qsizetype dropped = entries_.removeIf([&](QHash<QString, QDateTime>::iterator entry) {
        if (entry.value() < oldest) {
            return true;
        }
        // A key without a readable task identifier is dropped too, since it can match no active
        // task and would otherwise stay until it expired.
        const auto taskID = DueTaskReminderPolicy::taskID(entry.key());
        return !taskID || !activeTaskIDs.contains(*taskID);
    });
    if (dropped > 0) {
        persist();
    }
}

void DueTaskReminderHistory::persist() const
{
    defaults_->setData(kDefaultsKey, encode(entries_));
}

} // namespace vellomark
