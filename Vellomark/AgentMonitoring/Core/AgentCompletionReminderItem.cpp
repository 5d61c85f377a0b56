/*
 * Converts queued reminder items to and from the JSON bytes in which the queue is stored.
 * encodeList writes each item through toJson, and decodeList parses the bytes and rebuilds each
 * item through fromJson. Reading is all or nothing: a field that does not read throws
 * JsonDecodingError, and decodeList turns that into an empty optional, so its caller gets either
 * the complete list or nothing.
 */
#include "AgentMonitoring/Core/AgentCompletionReminderItem.h"

#include "Core/JsonCoding.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vellomark {

namespace {

// A number with no matching date is raised as JsonDecodingError, the one exception type decodeList
// catches; another type would escape to its caller.
QDateTime requiredStoredDate(const QJsonObject& object, const char* key)
{
    const auto date = dateFromReferenceDateSeconds(json::requiredDouble(object, key));
    if (!date) {
        throw JsonDecodingError(std::string("date out of range for key \"") + key + "\"");
    }
    return *date;
}

} // namespace

QJsonObject AgentCompletionReminderItem::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), uuidText(id)},
                       {QStringLiteral("runID"), uuidText(runID)},
                       {QStringLiteral("taskID"), uuidText(taskID)},
                       {QStringLiteral("provider"), toRaw(provider)},
                       {QStringLiteral("outcome"), toRaw(outcome)},
                       {QStringLiteral("enqueuedAt"), referenceDateSeconds(enqueuedAt)}};
    json::insertOptional(object, "originBundleID", originBundleID);
    json::insertOptional(object, "originProcessID", originProcessID);
    if (firstDeferredAt) {
        object.insert(QStringLiteral("firstDeferredAt"), referenceDateSeconds(*firstDeferredAt));
    }
    return object;
}

AgentCompletionReminderItem AgentCompletionReminderItem::fromJson(const QJsonObject& object)
{
    AgentCompletionReminderItem item;
    item.id = json::requiredUuid(object, "id");
    item.runID = json::requiredUuid(object, "runID");
    item.taskID = json::requiredUuid(object, "taskID");
    item.provider = json::requiredEnum(object, "provider", agentProviderFromRaw);
    item.outcome = json::requiredEnum(object, "outcome", agentRunOutcomeFromRaw);
    item.originBundleID = json::optionalString(object, "originBundleID");
    item.originProcessID = json::optionalInt32(object, "originProcessID");
    item.enqueuedAt = requiredStoredDate(object, "enqueuedAt");
    // A missing key and an explicit null both mean the item was never deferred. Anything else has
    // to read as a date, or the whole item fails.
    const QJsonValue deferred = object.value(QStringLiteral("firstDeferredAt"));
    if (!deferred.isUndefined() && !deferred.isNull()) {
        item.firstDeferredAt = requiredStoredDate(object, "firstDeferredAt");
    }
    return item;
}

QByteArray AgentCompletionReminderItem::encodeList(const QList<AgentCompletionReminderItem>& items)
{
    QJsonArray array;
    for (const AgentCompletionReminderItem& item : items) {
        array.append(item.toJson());
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<AgentCompletionReminderItem>>
AgentCompletionReminderItem::decodeList(const QByteArray& data)
{
    // Empty data does not parse and gives nullopt, while "[]" is a valid queue with no items.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return std::nullopt;
    }
    QList<AgentCompletionReminderItem> items;
    // One unreadable element discards the items already read, so a partly restored queue is never
    // returned.
    try {
        for (const QJsonValue& value : document.array()) {
            if (!value.isObject()) {
                return std::nullopt;
            }
            items.append(fromJson(value.toObject()));
        }
    } catch (const JsonDecodingError&) {
        return std::nullopt;
    }
    return items;
}

} // namespace vellomark
