#include "Core/AIWebResult.h"

#include <QJsonArray>

namespace vellomark {

QDateTime decodeBackendDate(const QJsonValue& value)
{
    if (!value.isString()) {
        throw BackendDateError();
    }
    const auto date = dateFromIso8601(value.toString(), FractionalSeconds::Accepted);
    if (!date) {
        throw BackendDateError();
    }
    return *date;
}

TaskExtractionResult decodeTaskExtractionPayload(const QJsonValue& data)
{
    if (!data.isObject()) {
        throw JsonDecodingError("the data is not an object");
    }
    // Candidates are read strictly; their due dates as backend dates (with or without a
    // fraction of a second), which the candidate's own reader does not take.
    QJsonObject object = data.toObject();
    const QJsonValue tasks = object.value(QLatin1String("tasks"));
    QList<std::optional<QDateTime>> dueDates;
    if (tasks.isArray()) {
        QJsonArray candidates = tasks.toArray();
        for (auto candidate = candidates.begin(); candidate != candidates.end(); ++candidate) {
            if (!(*candidate).isObject()) {
                continue; // refused by the result's reader below
            }
            QJsonObject fields = (*candidate).toObject();
            const QJsonValue dueAt = fields.take(QLatin1String("dueAt"));
            dueDates.append(dueAt.isUndefined() || dueAt.isNull() ? std::nullopt
                                                                  : std::optional(decodeBackendDate(dueAt)));
            *candidate = fields;
        }
        object.insert(QLatin1String("tasks"), candidates);
    }
    TaskExtractionResult result = TaskExtractionResult::fromJson(object);
    for (qsizetype i = 0; i < result.tasks.size(); ++i) {
        result.tasks[i].dueAt = dueDates.value(i);
    }
    return result;
}

} // namespace vellomark
