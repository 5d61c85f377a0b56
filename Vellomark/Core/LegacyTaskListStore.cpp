/*
 * Turns a task list into one compact JSON array and back, and keeps the bytes as a single value in
 * user defaults. Both directions are all or nothing: one task that cannot be written or read
 * empties the whole result, so a shortened list is neither stored nor returned. load() and save()
 * only move bytes between the defaults and the static decode() and encode().
 */
#include "Core/LegacyTaskListStore.h"

#include "Core/JsonCoding.h"
#include "Platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace vellomark {

namespace {

// A date that is not set passes; only a date that is present but not representable rejects the
// task.
bool isEncodable(const TodoTask& task)
{
    const auto valid = [](const std::optional<QDateTime>& date) {
        return !date || isIso8601Representable(*date);
    };
    return valid(task.createdAt) && valid(task.updatedAt) && valid(task.dueAt) && valid(task.deletedAt);
}

} // namespace

UserDefaultsTaskStorePersistence::UserDefaultsTaskStorePersistence(std::shared_ptr<UserDefaults> defaults)
    : defaults_(std::move(defaults))
{
}

std::optional<TodoTaskList> UserDefaultsTaskStorePersistence::load()
{
    const std::optional<QByteArray> data = defaults_->dataValue(kStorageKey);
    if (!data) {
        return std::nullopt;
    }
    return decode(*data);
}

void UserDefaultsTaskStorePersistence::save(const TodoTaskList& tasks)
{
    // An empty list still encodes, as "[]", so saving it does replace the stored tasks.
    if (const std::optional<QByteArray> data = encode(tasks)) {
        defaults_->setData(kStorageKey, *data);
    }
}

std::optional<QByteArray> UserDefaultsTaskStorePersistence::encode(const TodoTaskList& tasks)
{
    if (!std::all_of(tasks.begin(), tasks.end(), isEncodable)) {
        return std::nullopt;
    }
    QJsonArray array;
    for (const TodoTask& task : tasks) {
        array.append(task.toJson());
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<TodoTaskList> UserDefaultsTaskStorePersistence::decode(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // fromJson() also accepts an object at the top level, so the absence of a parse error is not
    // enough.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return std::nullopt;
    }
    const QJsonArray array = document.array();
    TodoTaskList tasks;
    tasks.reserve(array.size());
    try {
        for (const QJsonValue& element : array) {
            if (!element.isObject()) {
                return std::nullopt;
            }
            tasks.append(TodoTask::fromJson(element.toObject()));
        }
    } catch (const JsonDecodingError&) {
        // The tasks decoded before the failing one are dropped with it.
        return std::nullopt;
    }
    return tasks;
}

} // namespace vellomark
