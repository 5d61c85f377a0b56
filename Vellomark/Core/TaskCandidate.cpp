#include "Core/TaskCandidate.h"

#include "Core/JsonCoding.h"

#include <QJsonArray>

namespace vellomark {

QJsonObject TaskCandidate::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String("title"), title);
    json::insertOptional(object, "description", description);
    object.insert(QLatin1String("priority"), toRaw(priority));
    if (dueAt) {
        object.insert(QLatin1String("dueAt"), iso8601Text(*dueAt));
    }
    json::insertOptional(object, "estimatedMinutes", estimatedMinutes);
    json::insertOptional(object, "sourceQuote", sourceQuote);
    object.insert(QLatin1String("confidence"), confidence);
    object.insert(QLatin1String("needsReview"), needsReview);
    object.insert(QLatin1String("tags"), QJsonArray::fromStringList(tags));
    return object;
}

TaskCandidate TaskCandidate::fromJson(const QJsonObject& object)
{
    TaskCandidate candidate;
    candidate.title = json::requiredString(object, "title");
    candidate.description = json::optionalString(object, "description");
    candidate.priority = json::requiredEnum(object, "priority", todoTaskPriorityFromRaw);
    candidate.dueAt = json::optionalDate(object, "dueAt");
    candidate.estimatedMinutes = json::optionalInt64(object, "estimatedMinutes");
    candidate.sourceQuote = json::optionalString(object, "sourceQuote");
    candidate.confidence = json::requiredDouble(object, "confidence");
    candidate.needsReview = json::requiredBool(object, "needsReview");
    candidate.tags = json::requiredStringList(object, "tags");
    return candidate;
}

QJsonObject TaskExtractionResult::toJson() const
{
    QJsonArray candidates;
    for (const TaskCandidate& candidate : tasks) {
        candidates.append(candidate.toJson());
    }
    QJsonObject object;
    object.insert(QLatin1String("tasks"), candidates);
    object.insert(QLatin1String("summary"), summary);
    json::insertOptional(object, "provider", provider);
    json::insertOptional(object, "model", model);
    return object;
}

TaskExtractionResult TaskExtractionResult::fromJson(const QJsonObject& object)
{
    const QJsonValue candidates = object.value(QLatin1String("tasks"));
    if (!candidates.isArray()) {
        throw JsonDecodingError("missing or wrong type for key \"tasks\"");
    }
    TaskExtractionResult result;
    for (const QJsonValue& candidate : candidates.toArray()) {
        if (!candidate.isObject()) {
            throw JsonDecodingError("a task candidate is not an object");
        }
        result.tasks.append(TaskCandidate::fromJson(candidate.toObject()));
    }
    result.summary = json::requiredString(object, "summary");
    result.provider = json::optionalString(object, "provider");
    result.model = json::optionalString(object, "model");
    return result;
}

} // namespace vellomark
