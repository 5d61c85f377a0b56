#include "App/DatabasePreload.h"

#include "App/StartupTimeline.h"
#include "Platform/ThreadOfItsOwn.h"

#include <QGuiApplication>

namespace vellomark {

namespace {

class PreloadedTaskPersistence final : public TaskStorePersistence {
public:
    PreloadedTaskPersistence(std::shared_ptr<CoreDataLocalStore> database, std::optional<TodoTaskList> tasks)
        : database_(std::move(database)), tasks_(std::move(tasks))
    {
    }

    std::optional<TodoTaskList> load() override
    {
        if (!handedOut_) {
            handedOut_ = true;
            return std::exchange(tasks_, std::nullopt);
        }
        return database_->load();
    }

    void save(const TodoTaskList& tasks) override { database_->save(tasks); }

private:
    std::shared_ptr<CoreDataLocalStore> database_;
    std::optional<TodoTaskList> tasks_;
    bool handedOut_ = false;
};

} // namespace

PreloadedDatabase PreloadedDatabase::load(std::shared_ptr<UserDefaults> defaults, PrivacyLogger logger)
{
    PreloadedDatabase result;
    // The screens are counted when a capture is recorded, on the GUI thread.
    auto screenCount = [] {
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                   ? QGuiApplication::screens().size()
                   : 0;
    };
    result.database = std::make_shared<CoreDataLocalStore>(QString(), false, std::move(defaults), nullptr,
                                                           true, std::move(logger), screenCount);
    result.tasks = result.database->load();
    return result;
}

std::future<PreloadedDatabase> PreloadedDatabase::loadInBackground(std::shared_ptr<UserDefaults> defaults,
                                                                   PrivacyLogger logger)
{
    // An empty future when no thread can be started: start-up then reads the database itself.
    return onThreadOfItsOwn([defaults = std::move(defaults), logger = std::move(logger)]() mutable {
        PreloadedDatabase result = load(std::move(defaults), std::move(logger));
        StartupTimeline::mark(QStringLiteral("database read (worker)"));
        // Leaves this thread, which ends now; the GUI thread takes the store over.
        result.database->moveToThread(nullptr);
        return result;
    });
}

std::shared_ptr<TaskStorePersistence> PreloadedDatabase::taskPersistence()
{
    return std::make_shared<PreloadedTaskPersistence>(database, std::exchange(tasks, std::nullopt));
}

} // namespace vellomark
