#pragma once

#include "Core/TaskStorePersistence.h"

#include <QString>

#include <memory>

namespace vellomark {

class UserDefaults;

// The legacy task list: the whole list as one JSON array kept as a data value in user
// defaults under "vellomark.local.tasks.v1". The local database reads it once to import
// it; nothing deletes it.
//
// Each element is a task in its JSON form (dates as ISO 8601 UTC text with whole
// seconds). A stored value that cannot be read in full - a missing key, a value that is
// not data, malformed JSON, one task that does not decode - loads as no stored list, and
// is left untouched until the next save replaces it.
class UserDefaultsTaskStorePersistence final : public TaskStorePersistence {
public:
    static inline const QString kStorageKey = QStringLiteral("vellomark.local.tasks.v1");

    explicit UserDefaultsTaskStorePersistence(std::shared_ptr<UserDefaults> defaults);

    std::optional<TodoTaskList> load() override;
    // Writes nothing when the list cannot be encoded (a task with a date that is invalid
    // or outside the years 1...9999); the previous value stays.
    void save(const TodoTaskList& tasks) override;

    // The JSON array of `tasks`, or nothing when one of them cannot be encoded.
    static std::optional<QByteArray> encode(const TodoTaskList& tasks);
    // The tasks of a JSON array, or nothing when any part of it cannot be read.
    static std::optional<TodoTaskList> decode(const QByteArray& data);

private:
    std::shared_ptr<UserDefaults> defaults_;
};

} // namespace vellomark
