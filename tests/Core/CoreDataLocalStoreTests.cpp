#include "Core/CoreDataLocalStore.h"
#include "Core/JsonCoding.h"
#include "Core/LegacyTaskListStore.h"
#include "Platform/AppPaths.h"
#include "Platform/SqliteDatabase.h"
#include "support/MemoryLogSink.h"
#include "support/QtPrinters.h"
#include "support/SqliteFullDisk.h"
#include "support/TaskPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vellomark;

namespace {

const QDateTime kBase = QDateTime(QDate(2026, 3, 1), QTime(8, 30, 0, 250), QTimeZone::utc());

TodoTask makeTask(int number, const QString& title = {})
{
    TodoTask task;
    task.id = QUuid::createUuid();
    task.title = title.isEmpty() ? QStringLiteral("Task %1").arg(number) : title;
    task.priority = TodoTaskPriority::Medium;
    task.createdAt = kBase.addSecs(number * 60);
    task.updatedAt = task.createdAt.addMSecs(7);
    return task;
}

AgentRun makeRun(int number)
{
    AgentRun run;
    run.id = QUuid::createUuid();
    run.taskID = QUuid::createUuid();
    run.provider = AgentProvider::Codex;
    run.sessionIdentityHash = QStringLiteral("session-%1").arg(number);
    run.startedAt = kBase.addSecs(number);
    run.lastEventAt = run.startedAt.addSecs(5);
    return run;
}

TodoTaskList sortedByCreation(TodoTaskList tasks)
{
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const TodoTask& a, const TodoTask& b) { return a.createdAt < b.createdAt; });
    return tasks;
}

// What a load gives for a saved list: creation order, tasks of one instant in list order.
// Tasks that share an identifier share one source row, the one of the last of them.
TodoTaskList expectedLoad(TodoTaskList tasks)
{
    QHash<QUuid, TodoTask> last;
    for (const TodoTask& task : tasks) {
        last.insert(task.id, task);
    }
    for (TodoTask& task : tasks) {
        const TodoTask& owner = last[task.id];
        task.source = owner.source;
        task.sourceKey = owner.sourceKey;
        if (!task.sourceQuote) {
            task.sourceQuote = owner.sourceQuote;
        }
    }
    return sortedByCreation(tasks);
}

int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777)
                                                                   : -1;
}

// A legacy list reader that hands out what it is given.
class FakeLegacyList final : public TaskStorePersistence {
public:
    explicit FakeLegacyList(std::optional<TodoTaskList> list) : list_(std::move(list)) {}
    std::optional<TodoTaskList> load() override
    {
        ++loads;
        return list_;
    }
    void save(const TodoTaskList&) override {}
    int loads = 0;

private:
    std::optional<TodoTaskList> list_;
};

class CoreDataLocalStoreTest : public test::IsolatedHomeTest {
protected:
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    QString path = CoreDataLocalStore::defaultStorePath();
    test::MemoryLogSink log;

    std::unique_ptr<CoreDataLocalStore> openStore(
        std::shared_ptr<TaskStorePersistence> legacy = nullptr,
        std::function<int()> screens = [] { return 2; })
    {
        return std::make_unique<CoreDataLocalStore>(path, false, defaults, std::move(legacy),
                                                    legacy != nullptr, PrivacyLogger(), std::move(screens));
    }

    std::optional<bool> marker(const QString& key) const { return defaults->boolValue(key); }

    // Runs SQL against the file from a second connection, as another program would.
    void tamper(const char* sql) const { SqliteDatabase(path).execute(sql); }

    qint64 count(const char* sql) const
    {
        SqliteDatabase db(path);
        SqliteStatement& row = db.statement(sql);
        return row.step() ? row.integer(0).value_or(-1) : -1;
    }

    QByteArray fileBytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// ---- the task list

TEST_F(CoreDataLocalStoreTest, ANewDatabaseLoadsNothingUntilTheFirstSave)
{
    auto store = openStore();
    EXPECT_TRUE(store->isAvailable());
    EXPECT_EQ(store->load(), std::nullopt);
    EXPECT_EQ(marker(CoreDataLocalStore::kStoreInitializedKey), std::nullopt);
    EXPECT_EQ(marker(CoreDataLocalStore::kLegacyMigrationCompletedKey), std::nullopt);

    store->save({});
    EXPECT_EQ(marker(CoreDataLocalStore::kStoreInitializedKey), true);
    EXPECT_EQ(marker(CoreDataLocalStore::kLegacyMigrationCompletedKey), true);
    EXPECT_EQ(openStore()->load(), TodoTaskList{});
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(CoreDataLocalStoreTest, EveryFieldSurvivesAReopenAndTasksComeBackInCreationOrder)
{
    TodoTask full = makeTask(5, QStringLiteral("Ship “release” 🚀"));
    full.cloudID = QStringLiteral("cloud-1");
    full.detail = QStringLiteral("line one\nline two");
    full.priority = TodoTaskPriority::High;
    full.dueAt = kBase.addMSecs(123'456'789);
    full.sourceQuote = QStringLiteral("from the screen");
    full.source = TodoTaskSource::CodeAgent;
    full.sourceKey = QStringLiteral("6F1C2A0E-9B7D-4C1E-8A3F-2D4B5C6E7F80");
    full.status = TodoTaskStatus::Snoozed;
    full.deletedAt = kBase.addDays(2);
    TodoTask calendar = makeTask(1);
    calendar.source = TodoTaskSource::LocalCalendar;
    calendar.status = TodoTaskStatus::Archived;
    calendar.priority = TodoTaskPriority::Low;
    TodoTask friendly = makeTask(3);
    friendly.source = TodoTaskSource::FriendReminder;
    friendly.detail = QString(); // empty, not absent
    // Two tasks made at the same instant keep their list order.
    TodoTask twinA = makeTask(2, QStringLiteral("twin a"));
    TodoTask twinB = makeTask(2, QStringLiteral("twin b"));
    const TodoTaskList list{full, twinB, calendar, twinA, friendly};

    openStore()->save(list);
    const auto loaded = openStore()->load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, (TodoTaskList{calendar, twinB, twinA, friendly, full}));
    EXPECT_EQ(count("SELECT count(*) FROM TaskRecord"), 5);
    EXPECT_EQ(count("SELECT count(*) FROM TaskSourceRecord"), 5);
}

TEST_F(CoreDataLocalStoreTest, SavesWriteOnlyWhatChangedAndLoadAsAWholeRewriteWould)
{
    auto store = openStore();
    TodoTaskList list;
    for (int i = 0; i < 6; ++i) {
        list.append(makeTask(i));
    }
    store->save(list);
    const qint64 untouchedRow = count("SELECT rowid FROM TaskRecord WHERE title = 'Task 4'");

    list[1].title = QStringLiteral("renamed");
    list[1].source = TodoTaskSource::FriendReminder;
    list[1].sourceKey = QStringLiteral("delivery-7");
    list.removeAt(3);
    list.prepend(makeTask(9));
    // A new task made at the same instant as an existing one, placed before it.
    TodoTask twin = makeTask(2, QStringLiteral("twin of task 2"));
    list.insert(0, twin);
    store->save(list);
    store->save(list); // nothing changed: writes nothing

    EXPECT_EQ(openStore()->load(), sortedByCreation(list));
    EXPECT_EQ(count("SELECT rowid FROM TaskRecord WHERE title = 'Task 4'"), untouchedRow);
    EXPECT_EQ(count("SELECT count(*) FROM TaskRecord"), list.size());
    EXPECT_EQ(count("SELECT count(*) FROM TaskSourceRecord"), list.size());
    EXPECT_EQ(count("SELECT count(DISTINCT localID) FROM TaskSourceRecord"), list.size());
}

TEST_F(CoreDataLocalStoreTest, AnySequenceOfChangesLoadsBackAsTheListSaved)
{
    // Random edits, additions, removals, moves, twins created at one instant and repeated
    // identifiers, each saved and read back through a second connection.
    auto store = openStore();
    std::mt19937 random(20260301);
    auto pick = [&](qsizetype size) { return qsizetype(random() % quint32(std::max<qsizetype>(size, 1))); };
    TodoTaskList list;
    int made = 0;
    for (int step = 0; step < 300; ++step) {
        const int operation = int(random() % 8);
        if (list.isEmpty() || operation == 0) {
            list.append(makeTask(++made));
        } else if (operation == 1) {
            list.prepend(makeTask(++made));
        } else if (operation == 2) {
            list.removeAt(pick(list.size()));
        } else if (operation == 3) {
            TodoTask& task = list[pick(list.size())];
            task.title = QStringLiteral("edited at step %1").arg(step);
            task.status = TodoTaskStatus(step % 5);
            task.sourceKey = step % 2 ? std::optional(QStringLiteral("key %1").arg(step)) : std::nullopt;
        } else if (operation == 4) {
            list.move(pick(list.size()), pick(list.size()));
        } else if (operation == 5) {
            TodoTask twin = makeTask(++made);
            twin.createdAt = list[pick(list.size())].createdAt;
            list.insert(pick(list.size() + 1), twin);
        } else if (operation == 6 && step % 5 == 0) {
            TodoTask copy = list[pick(list.size())];
            copy.title = QStringLiteral("second copy");
            list.insert(pick(list.size() + 1), copy);
        } else {
            list[pick(list.size())].createdAt = kBase.addSecs(-step);
        }
        store->save(list);
        ASSERT_EQ(openStore()->load(), expectedLoad(list))
            << "after step " << step << ", operation " << operation;
    }
    EXPECT_EQ(count("SELECT count(*) FROM TaskRecord"), list.size());
}

TEST_F(CoreDataLocalStoreTest, AListWithARepeatedIdentifierIsKeptWhole)
{
    auto store = openStore();
    TodoTask first = makeTask(1);
    TodoTask again = first;
    again.title = QStringLiteral("same id, later copy");
    again.createdAt = first.createdAt.addSecs(1);
    store->save({first, again});
    EXPECT_EQ(openStore()->load()->size(), 2);
    store->save({again});
    EXPECT_EQ(openStore()->load(), TodoTaskList{again});
}

TEST_F(CoreDataLocalStoreTest, LegacyImportFollowsTheMarkers)
{
    struct Case {
        const char* name;
        bool storedTask;
        std::optional<bool> migrated;
        std::optional<bool> initialised;
        std::optional<TodoTaskList> legacy;
        bool legacyRead;
        std::optional<int> loadedSize;
        std::optional<bool> migratedAfter;
        std::optional<bool> initialisedAfter;
    };
    const TodoTaskList legacyTasks{makeTask(1), makeTask(2)};
    const std::vector<Case> cases = {
        {"stored tasks win", true, std::nullopt, std::nullopt, legacyTasks, false, 1, true, true},
        {"legacy list imported", false, false, std::nullopt, legacyTasks, true, 2, true, true},
        {"empty legacy list imported", false, std::nullopt, true, TodoTaskList{}, true, 0, true, true},
        {"nothing anywhere", false, false, false, std::nullopt, true, std::nullopt, false, false},
        {"initialised and emptied", false, false, true, std::nullopt, true, 0, false, true},
        {"migrated and emptied", false, true, true, legacyTasks, false, 0, true, true},
        {"migrated, never initialised", false, true, false, legacyTasks, false, std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        defaults = std::make_shared<UserDefaults>(
            QStringLiteral("%1/defaults-%2.json").arg(home().path()).arg(c.name));
        if (c.storedTask) {
            auto writer = openStore(std::make_shared<FakeLegacyList>(std::nullopt));
            writer->save({makeTask(7)});
            defaults->remove(CoreDataLocalStore::kStoreInitializedKey);
            defaults->remove(CoreDataLocalStore::kLegacyMigrationCompletedKey);
        }
        if (c.migrated) {
            defaults->setBool(CoreDataLocalStore::kLegacyMigrationCompletedKey, *c.migrated);
        }
        if (c.initialised) {
            defaults->setBool(CoreDataLocalStore::kStoreInitializedKey, *c.initialised);
        }
        auto legacy = std::make_shared<FakeLegacyList>(c.legacy);
        auto store = openStore(legacy);
        const auto loaded = store->load();
        EXPECT_EQ(loaded.has_value(), c.loadedSize.has_value());
        if (loaded && c.loadedSize) {
            EXPECT_EQ(loaded->size(), *c.loadedSize);
        }
        EXPECT_EQ(legacy->loads, c.legacyRead ? 1 : 0);
        EXPECT_EQ(marker(CoreDataLocalStore::kLegacyMigrationCompletedKey).value_or(false), *c.migratedAfter);
        EXPECT_EQ(marker(CoreDataLocalStore::kStoreInitializedKey).value_or(false), *c.initialisedAfter);
        if (c.legacy && c.legacyRead) {
            EXPECT_EQ(openStore()->load(), sortedByCreation(*c.legacy)) << "the import was stored";
        }
    }
}

TEST_F(CoreDataLocalStoreTest, TheLegacyListIsReadFromUserDefaultsByDefault)
{
    const TodoTaskList legacy{makeTask(1), makeTask(2)};
    UserDefaultsTaskStorePersistence(defaults).save(legacy);
    CoreDataLocalStore store(path, false, defaults);
    const auto loaded = store.load();
    ASSERT_TRUE(loaded.has_value());
    ASSERT_EQ(loaded->size(), 2);
    EXPECT_EQ(loaded->at(1).title, legacy[1].title);
    EXPECT_TRUE(defaults->contains(UserDefaultsTaskStorePersistence::kStorageKey)) << "the legacy data stays";
    EXPECT_EQ(CoreDataLocalStore(path, false, defaults).load(), loaded);
}

TEST_F(CoreDataLocalStoreTest, AFailedSaveIsLoggedOnceSetsNoMarkerAndGoesOutWithTheNextSave)
{
    const TodoTaskList legacy{makeTask(1)};
    openStore(); // creates the file and its tables
    tamper("CREATE TRIGGER refuse BEFORE INSERT ON TaskRecord BEGIN SELECT RAISE(ABORT, 'refused'); END");
    {
        auto store = openStore(std::make_shared<FakeLegacyList>(legacy));
        EXPECT_EQ(store->load(), legacy) << "the application runs on the legacy list";
        EXPECT_EQ(marker(CoreDataLocalStore::kLegacyMigrationCompletedKey), std::nullopt);
        EXPECT_EQ(marker(CoreDataLocalStore::kStoreInitializedKey), std::nullopt);
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral(
                                   "event=local_store_save_failed metadata_keys=entity,result_code")});
        EXPECT_EQ(log.entries().front().level, LogLevel::Error);

        TodoTaskList changed = legacy;
        changed.append(makeTask(2));
        store->save(changed);
        EXPECT_EQ(marker(CoreDataLocalStore::kStoreInitializedKey), std::nullopt);
        EXPECT_EQ(count("SELECT count(*) FROM TaskRecord"), 0);

        tamper("DROP TRIGGER refuse");
        changed.append(makeTask(3));
        store->save(changed);
        EXPECT_EQ(openStore()->load(), changed);
        EXPECT_EQ(marker(CoreDataLocalStore::kStoreInitializedKey), true);
    }

    // An import that could not be stored is tried again at the next launch.
    QFile::remove(path);
    defaults->remove(CoreDataLocalStore::kStoreInitializedKey);
    defaults->remove(CoreDataLocalStore::kLegacyMigrationCompletedKey);
    auto later = openStore(std::make_shared<FakeLegacyList>(legacy));
    EXPECT_EQ(later->load(), legacy);
    EXPECT_EQ(marker(CoreDataLocalStore::kLegacyMigrationCompletedKey), true);
}

TEST_F(CoreDataLocalStoreTest, AFileThatIsNotADatabaseIsMovedAsideAndANewOneTakesItsPlace)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray junk = QByteArray("this is not SQLite at all\n").repeated(200);
    file.write(junk);
    file.close();

    const TodoTaskList legacy{makeTask(1)};
    auto store = openStore(std::make_shared<FakeLegacyList>(legacy));
    EXPECT_TRUE(store->isAvailable());
    EXPECT_TRUE(log.contains(QStringLiteral("event=local_store_moved_aside")));
    const QStringList aside = QDir(AppPaths::dataDirectory())
                                  .entryList({QStringLiteral("Vellomark.sqlite.corrupt-*Z")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QDir(AppPaths::dataDirectory()).filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), junk) << "the damaged file is kept as it was";

    EXPECT_EQ(store->load(), legacy);
    const TodoTaskList changed{legacy[0], makeTask(2)};
    store->save(changed);
    EXPECT_EQ(store->savingProblem(), LocalStoreSavingProblem::None);
    EXPECT_EQ(openStore()->load(), changed);
}

TEST_F(CoreDataLocalStoreTest, TheRowsADamagedFileStillHoldsAreCopiedIntoANewFile)
{
    TodoTaskList list;
    for (int i = 0; i < 300; ++i) {
        TodoTask task = makeTask(i, QStringLiteral("needle-%1").arg(i, 3, 10, QLatin1Char('0')));
        task.detail = QString(200, QLatin1Char('a' + i % 26));
        task.sourceKey = QStringLiteral("key-%1").arg(i);
        list.append(task);
    }
    {
        auto writer = openStore();
        writer->save(list);
        writer->saveAgentRun(makeRun(1));
    }
    // Wipe the page that holds one task in the middle of the list.
    QByteArray bytes = fileBytes();
    const qsizetype at = bytes.indexOf("needle-150");
    ASSERT_GT(at, 0);
    const qsizetype pageSize = count("PRAGMA page_size");
    const qsizetype page = at / pageSize * pageSize;
    ASSERT_GT(page, 0);
    bytes.replace(page, pageSize, QByteArray(pageSize, '\0'));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    auto store = openStore();
    const auto loaded = store->load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(log.contains(QStringLiteral("event=local_store_moved_aside")));
    EXPECT_GT(loaded->size(), 250) << "the rows before and after the damage are read";
    EXPECT_LT(loaded->size(), 300);
    EXPECT_EQ(loaded->first(), list.first());
    EXPECT_EQ(loaded->last(), list.last());
    for (const TodoTask& task : *loaded) {
        EXPECT_EQ(task, list[task.title.mid(7).toInt()]);
    }
    EXPECT_EQ(store->loadAgentRuns().size(), 1);
    EXPECT_EQ(count("SELECT count(*) FROM TaskSourceRecord"), loaded->size())
        << "no source row without its task";
    EXPECT_EQ(QDir(AppPaths::dataDirectory())
                  .entryList({QStringLiteral("Vellomark.sqlite.corrupt-*Z")}, QDir::Files)
                  .size(),
              1);

    // The list shown is the list saved from now on.
    TodoTaskList changed = *loaded;
    changed.removeFirst();
    store->save(changed);
    EXPECT_EQ(openStore()->load(), changed);
}

TEST_F(CoreDataLocalStoreTest, AFileThatCannotBeWrittenIsShownAndChangesGoOutOnceWritingWorks)
{
    test::SqliteFullDisk disk;
    const TodoTaskList stored{makeTask(1), makeTask(2)};
    openStore()->save(stored);

    disk.setFull(true);
    auto store = openStore();
    EXPECT_EQ(store->load(), stored) << "opening writes nothing, so the list is read";
    EXPECT_EQ(store->savingProblem(), LocalStoreSavingProblem::None);
    QSignalSpy problems(store.get(), &CoreDataLocalStore::savingProblemChanged);
    TodoTaskList changed = stored;
    changed.append(makeTask(3));
    store->save(changed);
    changed.removeFirst();
    store->save(changed);
    store->saveAgentRun(makeRun(1));
    EXPECT_EQ(store->savingProblem(), LocalStoreSavingProblem::WriteFailed);
    EXPECT_EQ(problems.size(), 1) << "the user is told once";
    EXPECT_TRUE(log.contains(QStringLiteral("local_store_save_failed")));
    disk.setFull(false);
    EXPECT_EQ(openStore()->load(), stored) << "nothing half written";

    // The next save writes what was held back.
    const AgentRun run = makeRun(2);
    store->saveAgentRun(run);
    EXPECT_EQ(store->savingProblem(), LocalStoreSavingProblem::None);
    EXPECT_EQ(problems.size(), 2);
    EXPECT_EQ(openStore()->load(), changed);
    EXPECT_EQ(openStore()->loadAgentRuns().size(), 2);
}

TEST_F(CoreDataLocalStoreTest, ANewFileOnAFullDiskGetsItsTablesWithTheFirstSaveThatWorks)
{
    test::SqliteFullDisk disk;
    disk.setFull(true);
    const TodoTaskList legacy{makeTask(1)};
    auto store = openStore(std::make_shared<FakeLegacyList>(legacy));
    EXPECT_EQ(store->savingProblem(), LocalStoreSavingProblem::WriteFailed);
    EXPECT_EQ(store->load(), legacy);
    EXPECT_EQ(marker(CoreDataLocalStore::kLegacyMigrationCompletedKey), std::nullopt);

    disk.setFull(false);
    TodoTaskList changed = legacy;
    changed.append(makeTask(2));
    store->save(changed);
    EXPECT_EQ(store->savingProblem(), LocalStoreSavingProblem::None);
    EXPECT_EQ(count("PRAGMA user_version"), 1);
    EXPECT_EQ(openStore()->load(), changed);
}

// What a quit on a full disk would lose is counted against what the next start shows: while
// no list was ever stored, that is the sample tasks of a first start again, so those left as
// they were are not counted; once a list was stored (even an empty one), it is that list.
TEST_F(CoreDataLocalStoreTest, TheLastSaveCountsWhatTheNextStartWouldNotShow)
{
    const TodoTaskList samples =
        TodoTask::makePreviewTasks(QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC));
    TodoTaskList withNew = samples;
    withNew.append(makeTask(1));
    TodoTaskList sampleDone = samples;
    sampleDone[1].status = TodoTaskStatus::Done;
    const TodoTaskList sampleGone = samples.mid(1);
    const struct {
        const char* name;
        std::optional<TodoTaskList> storedBefore;
        TodoTaskList list;
        int changed;
        int removed;
    } cases[] = {
        {"first start, one new task", std::nullopt, withNew, 1, 0},
        {"first start, a sample task completed", std::nullopt, sampleDone, 1, 0},
        {"first start, a sample task taken off the list", std::nullopt, sampleGone, 0, 1},
        {"first start, the sample tasks as they were", std::nullopt, samples, 0, 0},
        {"the sample tasks stored before", samples, withNew, 1, 0},
        {"an empty list stored before", TodoTaskList{}, withNew, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* suffix : {"", "-wal", "-shm"}) {
            QFile::remove(path + QLatin1String(suffix));
        }
        defaults->remove(CoreDataLocalStore::kStoreInitializedKey);
        defaults->remove(CoreDataLocalStore::kLegacyMigrationCompletedKey);
        if (c.storedBefore) {
            openStore()->save(*c.storedBefore);
        }
        test::SqliteFullDisk disk;
        auto store = openStore();
        store->load();
        disk.setFull(true);
        store->save(c.list);
        const UnsavedWork unsaved = store->saveAgain(samples);
        EXPECT_EQ(unsaved.tasksChanged, c.changed);
        EXPECT_EQ(unsaved.tasksRemoved, c.removed);
        EXPECT_TRUE(unsaved.retryable);

        disk.setFull(false);
        EXPECT_EQ(store->saveAgain(samples), UnsavedWork{.retryable = true}) << "saved once there is room";
        EXPECT_EQ(openStore()->load(), expectedLoad(c.list));
    }
}

TEST_F(CoreDataLocalStoreTest, AFileFromANewerVersionIsReadAndNeverWritten)
{
    const TodoTaskList stored{makeTask(1), makeTask(2)};
    openStore()->save(stored);
    tamper("ALTER TABLE TaskRecord ADD COLUMN colour TEXT; UPDATE TaskRecord SET colour = 'red'; "
           "PRAGMA user_version = 2");
    const QByteArray before = fileBytes();

    auto store = openStore();
    EXPECT_EQ(store->load(), stored);
    EXPECT_EQ(store->savingProblem(), LocalStoreSavingProblem::NewerVersion);
    TodoTaskList edited = stored;
    edited[0].title = QStringLiteral("edited");
    store->save(edited);
    store->saveAgentRun(makeRun(1));
    store->completeCaptureSession(store->beginCaptureSession(QStringLiteral("hotkey"), kBase), kBase, 1, {});
    EXPECT_EQ(store->savingProblem(), LocalStoreSavingProblem::NewerVersion);
    store.reset();

    EXPECT_EQ(count("PRAGMA user_version"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM TaskRecord WHERE colour = 'red'"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM AgentRunRecord"), 0);
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(CoreDataLocalStoreTest, TheMarkersAreStoredWithTheListSoTheLegacyListIsImportedOnce)
{
    // A settings file that cannot be written: its folder is a plain file.
    QFile blocker(home().path() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    defaults = std::make_shared<UserDefaults>(blocker.fileName() + QStringLiteral("/UserDefaults.json"));

    const TodoTaskList legacyTasks{makeTask(1), makeTask(2)};
    auto legacy = std::make_shared<FakeLegacyList>(legacyTasks);
    auto store = openStore(legacy);
    EXPECT_EQ(store->load(), legacyTasks);
    store->save({}); // the user deletes both
    store.reset();

    auto again = std::make_shared<FakeLegacyList>(legacyTasks);
    EXPECT_EQ(openStore(again)->load(), TodoTaskList{}) << "deleted tasks stay deleted";
    EXPECT_EQ(again->loads, 0);
    EXPECT_EQ(count("SELECT count(*) FROM SettingRecord WHERE value = 'true'"), 2);
}

TEST_F(CoreDataLocalStoreTest, ChangesByAnotherConnectionAreReadBeforeASave)
{
    TodoTask first = makeTask(1);
    const TodoTask second = makeTask(2);
    auto mine = openStore();
    mine->save({first, second});
    auto theirs = openStore();
    ASSERT_EQ(theirs->load(), (TodoTaskList{first, second}));

    const TodoTask added = makeTask(3);
    mine->save({first, second, added});
    first.title = QStringLiteral("edited elsewhere");
    theirs->save({first, second}); // never saw `added`
    EXPECT_EQ(openStore()->load(), (TodoTaskList{first, second}));

    const TodoTask fourth = makeTask(4);
    mine->save({first, second, added, fourth}); // never saw the edit
    EXPECT_EQ(openStore()->load(), (TodoTaskList{first, second, added, fourth}));
    EXPECT_EQ(count("SELECT count(*) FROM TaskRecord"), 4);
    EXPECT_EQ(count("SELECT count(*) FROM TaskSourceRecord"), 4);
}

TEST_F(CoreDataLocalStoreTest, ASymbolicLinkInPlaceOfTheFileIsNeverFollowed)
{
    const QString elsewhere = home().path() + QStringLiteral("/elsewhere.sqlite");
    {
        SqliteDatabase other(elsewhere);
        other.execute("CREATE TABLE Kept (value TEXT); INSERT INTO Kept VALUES ('mine')");
    }
    QFile::setPermissions(elsewhere, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QFile other(elsewhere);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    const QByteArray before = other.readAll();
    ASSERT_TRUE(QFile::link(elsewhere, path));

    auto store = openStore();
    EXPECT_FALSE(store->isAvailable());
    EXPECT_TRUE(log.contains(QStringLiteral("event=local_store_open_failed")));
    EXPECT_EQ(store->savingProblem(), LocalStoreSavingProblem::NotAPlainFile) << "said before any save";
    store->save({makeTask(1)});
    store->saveAgentRun(makeRun(1));
    EXPECT_EQ(store->savingProblem(), LocalStoreSavingProblem::NotAPlainFile) << "no retry can change it";

    EXPECT_TRUE(QFileInfo(path).isSymLink());
    QFile after(elsewhere);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_EQ(modeOf(elsewhere), 0644);
    EXPECT_FALSE(QFile::exists(elsewhere + QStringLiteral("-wal")));
}

// The write-ahead log, its index and the rollback journal are the database as much as its
// file: a link or a FIFO in their place is never followed, opened or replaced, and the store
// says so from the start instead of promising a retry that cannot succeed.
TEST_F(CoreDataLocalStoreTest, ALinkOrNoPlainFileInPlaceOfACompanionFileIsNeverFollowed)
{
    const TodoTask stored = makeTask(1);
    openStore()->save({stored});
    ASSERT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal"))) << "removed when the store closed";
    const QByteArray database = fileBytes();
    const QString elsewhere = home().path() + QStringLiteral("/elsewhere");
    const struct {
        const char* suffix;
        bool fifo;
    } cases[] = {{"-wal", false}, {"-shm", false}, {"-journal", false}, {"-wal", true}};
    for (const auto& c : cases) {
        const QString companion = path + QLatin1String(c.suffix);
        SCOPED_TRACE(std::string(c.suffix) + (c.fifo ? " FIFO" : " link"));
        {
            QFile target(elsewhere);
            ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
            target.write("the user's own bytes");
        }
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(companion).constData(), 0600), 0);
        } else {
            ASSERT_TRUE(QFile::link(elsewhere, companion));
        }
        log.clear();

        auto store = openStore();
        EXPECT_FALSE(store->isAvailable());
        EXPECT_EQ(store->savingProblem(), LocalStoreSavingProblem::NotAPlainFile) << "said before any save";
        EXPECT_EQ(store->problemFilePath(), companion);
        EXPECT_EQ(log.lines().value(0),
                  QStringLiteral("event=local_store_open_failed metadata_keys=file,reason"));
        store->save({stored, makeTask(2)});
        store->saveAgentRun(makeRun(1));
        EXPECT_EQ(store->savingProblem(), LocalStoreSavingProblem::NotAPlainFile) << "no retry can change it";
        store.reset();

        QFile target(elsewhere);
        ASSERT_TRUE(target.open(QIODevice::ReadOnly));
        EXPECT_EQ(target.readAll(), QByteArray("the user's own bytes"));
        EXPECT_EQ(fileBytes(), database) << "the database itself untouched";
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(companion).constData(), &info), 0);
        EXPECT_TRUE(c.fifo ? S_ISFIFO(info.st_mode) : S_ISLNK(info.st_mode));
        for (const char* other : {"-wal", "-shm", "-journal"}) {
            EXPECT_EQ(QFileInfo::exists(path + QLatin1String(other)) ||
                          QFileInfo(path + QLatin1String(other)).isSymLink(),
                      QLatin1String(other) == QLatin1String(c.suffix))
                << other << ": nothing made beside it";
        }
        ASSERT_TRUE(QFile::remove(companion));
    }
    EXPECT_EQ(openStore()->load(), TodoTaskList{stored}) << "the stored list, once the place is clear";
}

TEST_F(CoreDataLocalStoreTest, AListThatCannotBeReadIsNeverSavedOver)
{
    auto writer = openStore();
    writer->save({makeTask(1), makeTask(2)});
    writer.reset();
    // The rows are there, but reading them fails.
    tamper("ALTER TABLE TaskRecord RENAME COLUMN title TO heading");

    auto store = openStore();
    EXPECT_EQ(store->load(), TodoTaskList{}) << "initialised before, so an empty list";
    EXPECT_FALSE(store->isAvailable());
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("event=local_store_read_failed metadata_keys=result_code")});
    store->save({makeTask(3)});
    tamper("ALTER TABLE TaskRecord RENAME COLUMN heading TO title");
    EXPECT_EQ(openStore()->load()->size(), 2);
}

TEST_F(CoreDataLocalStoreTest, RowsThatCannotBeReadAreSkippedAndKept)
{
    auto store = openStore();
    const TodoTask plain = makeTask(1);
    store->save({plain});
    tamper(
        QStringLiteral(
            "INSERT INTO TaskRecord (localID, title, priority, status, createdAt, updatedAt) VALUES "
            "('%1', 'blocked', 'HIGH', 'BLOCKED', 1, 1), "
            "('%2', 'lower', 'high', 'TODO', 1, 1), "
            "('not-a-uuid', 'bad id', 'LOW', 'DONE', 1, 1), "
            "('0123456789ab-cdef-0123-4567-89abcdef0123', 'dash out of place', 'LOW', 'DONE', 1, 1), "
            "('0123456g-89ab-cdef-0123-456789abcdef', 'no hex digit', 'LOW', 'DONE', 1, 1), "
            "('%3', 'bad date', 'LOW', 'DONE', 'yesterday', 1)")
            .arg(uuidText(QUuid::createUuid()), uuidText(QUuid::createUuid()), uuidText(QUuid::createUuid()))
            .toUtf8()
            .constData());

    auto reopened = openStore();
    EXPECT_EQ(reopened->load(), TodoTaskList{plain});
    TodoTask changed = plain;
    changed.status = TodoTaskStatus::Done;
    reopened->save({changed, makeTask(2)});
    EXPECT_EQ(count("SELECT count(*) FROM TaskRecord"), 8) << "unreadable rows stay in the file";
    EXPECT_EQ(openStore()->load()->first(), changed);
}

// A long list comes back whole, with every source, in creation order (here the reverse of
// the rows' order, so every task is moved into its place), without the rows that cannot be
// read.
TEST_F(CoreDataLocalStoreTest, ALongListIsReadWholeAndInOrder)
{
    TodoTaskList list;
    for (int i = 0; i < 4500; ++i) {
        TodoTask task = makeTask(4500 - i);
        if (i % 3 == 0) {
            task.source = TodoTaskSource::LocalCalendar;
            task.sourceKey = QStringLiteral("event-%1").arg(i);
        }
        if (i % 5 == 0) {
            task.sourceQuote = QStringLiteral("quote %1").arg(i);
        }
        if (i % 7 == 0) {
            task.status = TodoTaskStatus::Done;
            task.deletedAt = kBase.addDays(1);
        }
        list.append(task);
    }
    // Two tasks of one instant, far apart in the table, keep their list order.
    list[100].createdAt = list[4400].createdAt;
    openStore()->save(list);
    tamper(QStringLiteral("INSERT INTO TaskRecord (localID, title, priority, status, createdAt, updatedAt) "
                          "VALUES ('not-a-uuid', 'bad id', 'LOW', 'DONE', 1, 1)")
               .toUtf8()
               .constData());

    const std::optional<TodoTaskList> loaded = openStore()->load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, expectedLoad(list));
}

TEST_F(CoreDataLocalStoreTest, IdentifiersAreReadInEitherLetterCase)
{
    openStore()->save({makeTask(1)});
    const QUuid id = QUuid::createUuid();
    tamper(QStringLiteral("INSERT INTO TaskRecord (localID, title, priority, status, createdAt, updatedAt) "
                          "VALUES ('%1', 'upper', 'LOW', 'TODO', 2, 2)")
               .arg(uuidText(id).toUpper())
               .toUtf8()
               .constData());
    const std::optional<TodoTaskList> loaded = openStore()->load();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 2);
    EXPECT_TRUE(std::any_of(loaded->begin(), loaded->end(), [&id](const TodoTask& task) {
        return task.id == id && task.title == QStringLiteral("upper");
    }));
}

TEST_F(CoreDataLocalStoreTest, SourceRowsAreReadTolerantly)
{
    struct Case {
        const char* sourceType; // nullptr: no source row
        TodoTaskSource source;
    };
    const Case cases[] = {
        {"FRIEND_REMINDER", TodoTaskSource::FriendReminder},
        {"CALENDAR", TodoTaskSource::LocalCalendar},
        {"code_agent", TodoTaskSource::Manual},
        {nullptr, TodoTaskSource::Manual},
    };
    for (const Case& c : cases) {
        QFile::remove(path);
        openStore();
        const QString id = uuidText(QUuid::createUuid());
        QString sql =
            QStringLiteral("INSERT INTO TaskRecord (localID, title, priority, status, createdAt, updatedAt) "
                           "VALUES ('%1', 't', 'LOW', 'TODO', 5, 6);")
                .arg(id);
        if (c.sourceType) {
            sql += QStringLiteral(
                       "INSERT INTO TaskSourceRecord (localID, taskLocalID, sourceType, sourceHash, "
                       "sourceQuote, createdAt) VALUES ('%1', '%2', 'MANUAL', 'old', 'old quote', 5), "
                       "('%3', '%2', '%4', 'key-1', 'quote from the source row', 5);")
                       .arg(uuidText(QUuid::createUuid()), id, uuidText(QUuid::createUuid()),
                            QString::fromLatin1(c.sourceType));
        }
        tamper(sql.toUtf8().constData());
        const auto loaded = openStore()->load();
        ASSERT_TRUE(loaded && loaded->size() == 1) << (c.sourceType ? c.sourceType : "no source row");
        const TodoTask& task = loaded->first();
        EXPECT_EQ(task.source, c.source) << (c.sourceType ? c.sourceType : "no source row");
        EXPECT_EQ(task.sourceKey, c.sourceType ? std::optional(QStringLiteral("key-1")) : std::nullopt);
        EXPECT_EQ(task.sourceQuote,
                  c.sourceType ? std::optional(QStringLiteral("quote from the source row")) : std::nullopt);
    }
}

// A plain manual row (no key, no quote) says nothing a task without a row does not; as the
// latest row for its task it still replaces an earlier source.
TEST_F(CoreDataLocalStoreTest, APlainManualSourceRowReplacesAnEarlierOne)
{
    openStore();
    const QString reverted = uuidText(QUuid::createUuid());
    const QString revertedToUnknown = uuidText(QUuid::createUuid());
    const QString kept = uuidText(QUuid::createUuid());
    const auto row = [] { return uuidText(QUuid::createUuid()); };
    tamper(
        QStringLiteral(
            "INSERT INTO TaskRecord (localID, title, priority, status, createdAt, updatedAt) VALUES "
            "('%1', 'a', 'LOW', 'TODO', 5, 6), ('%2', 'b', 'LOW', 'TODO', 6, 6), "
            "('%3', 'c', 'LOW', 'TODO', 7, 6);"
            "INSERT INTO TaskSourceRecord (localID, taskLocalID, sourceType, sourceHash, sourceQuote, "
            "createdAt) VALUES ('%4', '%1', 'FRIEND_REMINDER', 'key-1', 'quote', 5), "
            "('%5', '%2', 'CALENDAR', 'key-2', NULL, 5), ('%6', '%3', 'FRIEND_REMINDER', 'key-3', 'q', 5), "
            "('%7', '%1', 'MANUAL', NULL, NULL, 6), ('%8', '%2', 'some_new_kind', NULL, NULL, 6), "
            "('%9', '%3', 'MANUAL', 'key-4', NULL, 6);")
            .arg(reverted, revertedToUnknown, kept, row(), row(), row(), row(), row(), row())
            .toUtf8()
            .constData());
    const auto loaded = openStore()->load();
    ASSERT_TRUE(loaded && loaded->size() == 3);
    for (const TodoTask& task : *loaded) {
        if (task.id == QUuid::fromString(kept)) {
            EXPECT_EQ(task.source, TodoTaskSource::Manual);
            EXPECT_EQ(task.sourceKey, QStringLiteral("key-4")); // a manual row with a key is kept whole
        } else {
            EXPECT_EQ(task.source, TodoTaskSource::Manual) << task.title.toStdString();
            EXPECT_EQ(task.sourceKey, std::nullopt) << task.title.toStdString();
            EXPECT_EQ(task.sourceQuote, std::nullopt) << task.title.toStdString();
        }
    }
}

TEST_F(CoreDataLocalStoreTest, TheFolderIsPrivateAndTheFilesReadableByTheUserAlone)
{
    auto store = openStore();
    store->save({makeTask(1)});
    EXPECT_EQ(modeOf(AppPaths::dataDirectory()), 0700);
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        EXPECT_EQ(modeOf(path + suffix), 0600) << suffix.toStdString();
    }
}

TEST_F(CoreDataLocalStoreTest, AnInMemoryStoreWritesNothingToDiskButSetsTheMarkers)
{
    QFile::remove(path);
    CoreDataLocalStore store(QString(), true, defaults, nullptr, false);
    store.save({makeTask(1)});
    EXPECT_EQ(store.load()->size(), 1);
    EXPECT_EQ(marker(CoreDataLocalStore::kStoreInitializedKey), true);
    EXPECT_EQ(QDir(AppPaths::dataDirectory()).entryList(QDir::Files), QStringList{});
}

// A saver killed at random moments, again and again, always leaves a whole list behind:
// the one it saved last or the one before, never a mix, never an empty list.
TodoTaskList generation(int number)
{
    TodoTaskList list;
    const int size = 150 + (number % 7) * 10;
    for (int i = 0; i < size; ++i) {
        TodoTask task;
        task.id = QUuid(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(i, 12, 10, QLatin1Char('0')));
        task.title = QStringLiteral("task %1 version %2").arg(i).arg((number + i) / 3);
        task.detail = i == 0 ? std::optional(QStringLiteral("generation %1").arg(number)) : std::nullopt;
        task.createdAt = kBase.addSecs(i);
        task.updatedAt = kBase.addSecs(number);
        list.append(task);
    }
    return list;
}

int generationOf(const TodoTaskList& list)
{
    return list.isEmpty() || !list.first().detail ? -1
                                                  : list.first().detail->section(QLatin1Char(' '), 1).toInt();
}

TEST_F(CoreDataLocalStoreTest, AProcessKilledWhileSavingLeavesTheOldOrTheNewList)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each child runs this test again from the start, up to its own EXPECT_EXIT: it finds
    // the file through this variable and leaves the setting up and the checks to the parent.
    test::ScopedEnvironment environment;
    const bool parent = !qEnvironmentVariableIsSet("VELLOMARK_KILL_TEST_STORE");
    if (parent) {
        environment.set("VELLOMARK_KILL_TEST_STORE", path);
        // The killed children cannot remove their temporary folders: keep them inside this
        // test's own home, which goes away with the test.
        environment.set("TMPDIR", home().path());
    }
    const QString file = qEnvironmentVariable("VELLOMARK_KILL_TEST_STORE");
    auto open = [&] { return std::make_unique<CoreDataLocalStore>(file, false, defaults, nullptr, false); };
    if (parent) {
        open()->save(generation(0));
    }

    int last = 0;
    for (const int delay : {2, 9, 23, 47, 80, 125, 190, 270}) {
        if (parent) {
            environment.set("VELLOMARK_KILL_TEST_LAST", QString::number(last));
        }
        EXPECT_EXIT(
            {
                // The saver goes on from the list the parent read last: a child that found
                // another one (or none) would save an older generation, so it stops here.
                auto saver = open();
                int number = generationOf(saver->load().value_or(TodoTaskList{}));
                if (number != qEnvironmentVariableIntValue("VELLOMARK_KILL_TEST_LAST")) {
                    std::fprintf(stderr, "the saver found generation %d\n", number);
                    std::_Exit(4);
                }
                // The kill is timed from the end of the first save, so that every round has
                // saved something however slow the machine, and lands in a later one.
                saver->save(generation(++number));
                std::thread([delay] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                    ::kill(::getpid(), SIGKILL);
                }).detach();
                for (int i = 0; i < 1'000'000; ++i) {
                    saver->save(generation(++number));
                }
                std::_Exit(3);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        if (!parent) {
            continue;
        }
        auto reader = open();
        const TodoTaskList loaded = reader->load().value_or(TodoTaskList{});
        const int number = generationOf(loaded);
        ASSERT_GT(number, last) << "after a kill at " << delay << " ms";
        ASSERT_EQ(loaded, generation(number)) << "after a kill at " << delay << " ms";
        last = number;
    }
    EXPECT_GT(last, 0) << "the saver never got to save";
    SqliteDatabase db(file);
    SqliteStatement& check = db.statement("PRAGMA integrity_check");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.text(0), QStringLiteral("ok"));
}

// ---- agent runs

TEST_F(CoreDataLocalStoreTest, AgentRunsAreUpsertedByIdAndLoadOldestFirst)
{
    auto store = openStore();
    AgentRun full = makeRun(3);
    full.turnIdentityHash = QStringLiteral("turn");
    full.workspaceDisplayName = QStringLiteral("vellomark");
    full.originBundleID = QStringLiteral("com.example.Terminal");
    full.originProcessID = -42;
    full.state = AgentRunState::Terminal;
    full.outcome = AgentRunOutcome::Cancelled;
    full.endedAt = full.startedAt.addSecs(30);
    full.userOverride = AgentRunUserOverride::Reopened;
    full.reminderState = AgentRunReminderState::Unread;
    const AgentRun bare = makeRun(1);
    store->saveAgentRun(full);
    store->saveAgentRuns({bare, makeRun(2)});

    AgentRun changed = full;
    changed.reminderState = AgentRunReminderState::Delivered;
    changed.outcome.reset();
    store->saveAgentRun(changed);

    const QList<AgentRun> loaded = openStore()->loadAgentRuns();
    ASSERT_EQ(loaded.size(), 3);
    EXPECT_EQ(loaded[0], bare);
    EXPECT_EQ(loaded[2], changed);
    EXPECT_EQ(count("SELECT count(*) FROM AgentRunRecord"), 3);
}

TEST_F(CoreDataLocalStoreTest, StoredAgentRunsAreReadStrictlyOrLeniently)
{
    auto store = openStore();
    const AgentRun kept = makeRun(1);
    store->saveAgentRun(kept);
    const QString insert =
        QStringLiteral("INSERT INTO AgentRunRecord (runID, taskID, provider, sessionIdentityHash, state, "
                       "outcome, startedAt, "
                       "lastEventAt, userOverride, reminderState, originProcessID) VALUES ");
    tamper((insert +
            QStringLiteral("('%1', '%2', 'GEMINI', 's', 'RUNNING', NULL, 10, 10, 'NONE', 'NONE', NULL), "
                           "('%3', '%2', 'CODEX', 's', 'RUNNING', NULL, 11, 11, 'NONE', 'SNOOZED', NULL), "
                           "('%4', '%2', 'CURSOR', 's', 'TERMINAL', 'EXPLODED', 12, 12, 'NONE', 'NONE', "
                           "4294967301)")
                .arg(uuidText(QUuid::createUuid()), uuidText(QUuid::createUuid()),
                     uuidText(QUuid::createUuid()), uuidText(QUuid::createUuid())))
               .toUtf8()
               .constData());
    const QList<AgentRun> loaded = openStore()->loadAgentRuns();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[0].provider, AgentProvider::Cursor) << "oldest start first";
    EXPECT_EQ(loaded[0].outcome, std::nullopt) << "an unknown outcome reads as none";
    EXPECT_EQ(loaded[0].originProcessID, 5) << "the number is cut to 32 bits";
    EXPECT_EQ(loaded[1], kept);
}

TEST_F(CoreDataLocalStoreTest, AgentRunsSavedTogetherAreStoredTogetherOrRetriedTogether)
{
    auto store = openStore();
    tamper("CREATE TRIGGER refuse BEFORE INSERT ON AgentRunRecord WHEN NEW.sessionIdentityHash = 'session-3' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QList<AgentRun> runs{makeRun(1), makeRun(2), makeRun(3)};
    store->saveAgentRuns(runs);
    EXPECT_EQ(count("SELECT count(*) FROM AgentRunRecord"), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("local_store_save_failed")));

    AgentRun changed = runs[0];
    changed.state = AgentRunState::Terminal;
    store->saveAgentRun(changed); // fails as well: runs[2] goes along

    tamper("DROP TRIGGER refuse");
    const AgentRun later = makeRun(4);
    store->saveAgentRun(later);
    EXPECT_EQ(openStore()->loadAgentRuns(), (QList<AgentRun>{changed, runs[1], runs[2], later}));
}

// ---- capture sessions

struct SessionRow {
    std::optional<qint64> completedAt;
    std::optional<QString> status;
    std::optional<qint64> screenCount;
    std::optional<QString> selectionHash;
    std::optional<QString> surface;
};

TEST_F(CoreDataLocalStoreTest, CaptureSessionsAreBegunAndClosedWithoutText)
{
    int screens = -2;
    auto store = openStore(nullptr, [&] { return screens; });
    auto row = [&](const QUuid& id) {
        SqliteDatabase db(path);
        SqliteStatement& statement = db.statement(
            "SELECT completedAt, status, screenCount, selectionHash, surface FROM CaptureSessionRecord "
            "WHERE localID = ?1");
        statement.bind(1, uuidText(id));
        EXPECT_TRUE(statement.step());
        return SessionRow{statement.integer(0), statement.text(1), statement.integer(2), statement.text(3),
                          statement.text(4)};
    };

    const QUuid completed = store->beginCaptureSession(QStringLiteral("status_island"), kBase);
    EXPECT_EQ(row(completed).status, QStringLiteral("STARTED"));
    EXPECT_EQ(row(completed).screenCount, 0) << "a count below zero is stored as zero";
    EXPECT_EQ(row(completed).completedAt, std::nullopt);
    EXPECT_EQ(row(completed).surface, QStringLiteral("status_island"));

    store->completeCaptureSession(completed, kBase.addSecs(3), 1, QRectF(120, -34, 800.5, 600.4));
    EXPECT_EQ(row(completed).status, QStringLiteral("COMPLETED"));
    EXPECT_EQ(row(completed).completedAt, kBase.addSecs(3).toMSecsSinceEpoch());
    EXPECT_EQ(row(completed).selectionHash,
              QStringLiteral("2ad4c7151b51e7daf173697e1dd882fecd20ed40ad1859a466dec67ede7d4cca"));
    // A later step of the same attempt fails: the record is closed again and keeps its hash.
    store->failCaptureSession(completed, kBase.addSecs(9));
    EXPECT_EQ(row(completed).status, QStringLiteral("FAILED"));
    EXPECT_TRUE(row(completed).selectionHash.has_value());

    screens = 3;
    const QUuid cancelled = store->beginCaptureSession(QStringLiteral("hotkey"), kBase);
    store->cancelCaptureSession(cancelled, kBase.addSecs(1));
    EXPECT_EQ(row(cancelled).status, QStringLiteral("CANCELLED"));
    EXPECT_EQ(row(cancelled).screenCount, 3);
    EXPECT_EQ(row(cancelled).selectionHash, std::nullopt);

    const QUuid stranger = QUuid::createUuid();
    store->completeCaptureSession(stranger, kBase, 1, {});
    store->cancelCaptureSession(stranger, kBase);
    store->failCaptureSession(stranger, kBase);
    EXPECT_EQ(count("SELECT count(*) FROM CaptureSessionRecord"), 2);
    EXPECT_TRUE(log.entries().empty());
}

TEST(SelectionHashTest, HashesTheRoundedRectangleOfItsDisplay)
{
    struct Case {
        quint32 display;
        QRectF bounds;
        const char* hash;
    };
    const Case cases[] = {
        {1, {120, -34, 800, 600}, "9fd9f20dbb6d37f9fa24b3d9f29c1861f1831f8dc645b6dbcc6751a103d6167f"},
        {1, {119.5, -33.5, 799.5, 599.5}, "9fd9f20dbb6d37f9fa24b3d9f29c1861f1831f8dc645b6dbcc6751a103d6167f"},
        {1, {120.4, -34.4, 800.5, 600.4}, "2ad4c7151b51e7daf173697e1dd882fecd20ed40ad1859a466dec67ede7d4cca"},
        {4294967295u,
         {-0.5, 2.5, -10, 20},
         "d761b389a74d0a47e41b56ccc8b06ed416c7f6504bc5de37235b4541f80c8bc8"},
        {0, {qQNaN(), qInf(), 0.2, -0.2}, "d77147e7dc24992c252304a2dd7c3711df4613f9f6875760b0b6a29300d4a37e"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CoreDataLocalStore::selectionHash(c.display, c.bounds), QLatin1String(c.hash));
    }
}

} // namespace
