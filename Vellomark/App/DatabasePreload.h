#pragma once

#include "Core/CoreDataLocalStore.h"
#include "Core/PrivacyLogger.h"
#include "Platform/UserDefaults.h"

#include <future>
#include <memory>
#include <optional>

namespace vellomark {

// The local database at its default place, opened, with its task list read (the first
// read also does the one-time legacy import).
struct PreloadedDatabase {
    std::shared_ptr<CoreDataLocalStore> database;
    std::optional<TodoTaskList> tasks;

    // Opens and reads on the calling thread.
    static PreloadedDatabase load(std::shared_ptr<UserDefaults> defaults, PrivacyLogger logger);
    // The same on a worker thread, so that reading a long list overlaps the start of the
    // GUI. The store is used on that thread only until the result is taken, and belongs to
    // no thread until its user moves it to its own.
    static std::future<PreloadedDatabase> loadInBackground(std::shared_ptr<UserDefaults> defaults,
                                                           PrivacyLogger logger);

    // The task store's persistence: hands out the list read above at the store's one load,
    // and saves through the database.
    std::shared_ptr<TaskStorePersistence> taskPersistence();
};

} // namespace vellomark
