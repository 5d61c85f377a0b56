#include "Core/CoreDataLocalStore.h"

#include "Core/JsonCoding.h"
#include "Core/LegacyTaskListStore.h"
#include "Platform/AppPaths.h"
#include "Platform/SqliteDatabase.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace vellomark {

namespace {

// The schema of the file, version 1. Dates are milliseconds since 1970 UTC, identifiers
// upper-case UUID text, enumerations their stored text. SettingRecord,
// ReminderEventRecord and FeedbackEventRecord are part of the layout but not used yet.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS TaskRecord (
    localID TEXT NOT NULL,
    cloudID TEXT,
    title TEXT NOT NULL,
    detail TEXT,
    priority TEXT NOT NULL,
    status TEXT NOT NULL,
    dueAt INTEGER,
    sourceQuote TEXT,
    createdAt INTEGER NOT NULL,
    updatedAt INTEGER NOT NULL,
    deletedAt INTEGER,
    listOrder INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS TaskRecordByLocalID ON TaskRecord (localID);
CREATE TABLE IF NOT EXISTS TaskSourceRecord (
    localID TEXT NOT NULL,
    taskLocalID TEXT NOT NULL,
    sourceType TEXT NOT NULL,
    sourceHash TEXT,
    sourceQuote TEXT,
    ocrTextRef TEXT,
    createdAt INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS TaskSourceRecordByTask ON TaskSourceRecord (taskLocalID);
CREATE TABLE IF NOT EXISTS SettingRecord (
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    updatedAt INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS ReminderEventRecord (
    localID TEXT NOT NULL,
    taskLocalID TEXT,
    eventType TEXT NOT NULL,
    createdAt INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS CaptureSessionRecord (
    localID TEXT NOT NULL PRIMARY KEY,
    startedAt INTEGER NOT NULL,
    completedAt INTEGER,
    status TEXT NOT NULL,
    screenCount INTEGER NOT NULL,
    selectionHash TEXT,
    surface TEXT
);
CREATE TABLE IF NOT EXISTS FeedbackEventRecord (
    localID TEXT NOT NULL,
    taskLocalID TEXT,
    feedbackType TEXT NOT NULL,
    createdAt INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS AgentRunRecord (
    runID TEXT NOT NULL UNIQUE,
    taskID TEXT NOT NULL,
    provider TEXT NOT NULL,
    sessionIdentityHash TEXT NOT NULL,
    turnIdentityHash TEXT,
    workspaceDisplayName TEXT,
    originBundleID TEXT,
    originProcessID INTEGER,
    state TEXT NOT NULL,
    outcome TEXT,
    startedAt INTEGER NOT NULL,
    endedAt INTEGER,
    lastEventAt INTEGER NOT NULL,
    userOverride TEXT NOT NULL,
    reminderState TEXT NOT NULL
);
PRAGMA user_version = 1;
)sql";

constexpr const char* kSelectTasks =
    "SELECT rowid, localID, cloudID, title, detail, priority, status, dueAt, sourceQuote, createdAt, "
    "updatedAt, "
    "deletedAt, listOrder FROM TaskRecord";
constexpr const char* kSelectTaskSources =
    "SELECT taskLocalID, sourceType, sourceHash, sourceQuote FROM TaskSourceRecord ORDER BY rowid";
constexpr const char* kInsertTask =
    "INSERT INTO TaskRecord (localID, cloudID, title, detail, priority, status, dueAt, sourceQuote, "
    "createdAt, "
    "updatedAt, deletedAt, listOrder) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
constexpr const char* kInsertTaskSource =
    "INSERT INTO TaskSourceRecord (localID, taskLocalID, sourceType, sourceHash, sourceQuote, ocrTextRef, "
    "createdAt) VALUES (?1, ?2, ?3, ?4, ?5, NULL, ?6)";
constexpr const char* kDeleteTaskRow = "DELETE FROM TaskRecord WHERE rowid = ?1";
constexpr const char* kDeleteTaskSources = "DELETE FROM TaskSourceRecord WHERE taskLocalID = ?1";
constexpr const char* kSelectAgentRuns =
    "SELECT runID, taskID, provider, sessionIdentityHash, turnIdentityHash, workspaceDisplayName, "
    "originBundleID, "
    "originProcessID, state, outcome, startedAt, endedAt, lastEventAt, userOverride, reminderState "
    "FROM AgentRunRecord ORDER BY startedAt, rowid";
constexpr const char* kUpsertAgentRun =
    "INSERT INTO AgentRunRecord (runID, taskID, provider, sessionIdentityHash, turnIdentityHash, "
    "workspaceDisplayName, originBundleID, originProcessID, state, outcome, startedAt, endedAt, lastEventAt, "
    "userOverride, reminderState) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15) "
    "ON CONFLICT (runID) DO UPDATE SET taskID = excluded.taskID, provider = excluded.provider, "
    "sessionIdentityHash = excluded.sessionIdentityHash, turnIdentityHash = excluded.turnIdentityHash, "
    "workspaceDisplayName = excluded.workspaceDisplayName, originBundleID = excluded.originBundleID, "
    "originProcessID = excluded.originProcessID, state = excluded.state, outcome = excluded.outcome, "
    "startedAt = excluded.startedAt, endedAt = excluded.endedAt, lastEventAt = excluded.lastEventAt, "
    "userOverride = excluded.userOverride, reminderState = excluded.reminderState";
constexpr const char* kSelectCaptureSession =
    "SELECT startedAt, completedAt, status, screenCount, selectionHash, surface FROM CaptureSessionRecord "
    "WHERE localID = ?1 LIMIT 1";
constexpr const char* kUpsertCaptureSession =
    "INSERT INTO CaptureSessionRecord (localID, startedAt, completedAt, status, screenCount, selectionHash, "
    "surface) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (localID) DO UPDATE SET "
    "startedAt = excluded.startedAt, completedAt = excluded.completedAt, status = excluded.status, "
    "screenCount = excluded.screenCount, selectionHash = excluded.selectionHash, surface = excluded.surface";

qint64 storedDate(const QDateTime& date)
{
    return date.isValid() ? date.toMSecsSinceEpoch() : 0;
}

std::optional<qint64> storedDate(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid()) {
        return std::nullopt;
    }
    return date->toMSecsSinceEpoch();
}

std::optional<QDateTime> dateColumn(const SqliteStatement& row, int column)
{
    const auto milliseconds = row.integer(column);
    if (!milliseconds) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::UTC);
}

// The 8-4-4-4-12 form in either letter case; read by hand, as a list of 10,000 tasks
// holds 20,000 of them.
std::optional<QUuid> uuidColumn(const SqliteStatement& row, int column)
{
    const auto text = row.utf8(column);
    if (!text || text->size() != 36) {
        return std::nullopt;
    }
    std::array<uchar, 16> bytes{};
    int nibble = 0;
    for (qsizetype i = 0; i < 36; ++i) {
        const char c = text->at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') {
                return std::nullopt;
            }
            continue;
        }
        int value = -1;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            value = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            value = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        bytes[nibble / 2] = uchar(bytes[nibble / 2] << 4 | value);
        ++nibble;
    }
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), 16));
}

// A required enumeration column: its case, or nothing for a missing or unknown text.
template <typename FromRaw> auto enumColumn(const SqliteStatement& row, int column, FromRaw fromRaw)
{
    const auto text = row.text(column);
    return text ? fromRaw(*text) : decltype(fromRaw(QString())){};
}

qint64 roundedPart(double value)
{
    if (!std::isfinite(value)) {
        return 0;
    }
    const double rounded = std::round(value);
    if (rounded >= 9.2e18) {
        return std::numeric_limits<qint64>::max();
    }
    if (rounded <= -9.2e18) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(rounded);
}

int noScreens()
{
    return 0;
}

} // namespace

CoreDataLocalStore::CoreDataLocalStore(const QString& storePath, bool inMemory,
                                       std::shared_ptr<UserDefaults> defaults,
                                       std::shared_ptr<TaskStorePersistence> legacyPersistence,
                                       bool migratesLegacyUserDefaults, PrivacyLogger logger,
                                       std::function<int()> screenCount)
    : defaults_(std::move(defaults)), legacyPersistence_(std::move(legacyPersistence)),
      logger_(std::move(logger)), screenCount_(screenCount ? std::move(screenCount) : noScreens)
{
    if (!legacyPersistence_ && migratesLegacyUserDefaults) {
        legacyPersistence_ = std::make_shared<UserDefaultsTaskStorePersistence>(defaults_);
    }
    open(inMemory ? QString() : (storePath.isEmpty() ? defaultStorePath() : storePath), inMemory);
}

CoreDataLocalStore::~CoreDataLocalStore() = default;

QString CoreDataLocalStore::defaultStorePath()
{
    const QString folder = AppPaths::dataDirectory();
    AppPaths::ensurePrivateDirectory(folder); // a failure shows when the file is opened
    return folder + QStringLiteral("/Vellomark.sqlite");
}

void CoreDataLocalStore::open(const QString& path, bool inMemory)
{
    try {
        if (!inMemory) {
            // SQLite gives the -wal and -shm files the mode of the database file.
            AppPaths::ensurePrivateFile(path);
        }
        auto db = std::make_unique<SqliteDatabase>(inMemory ? QStringLiteral(":memory:") : path);
        db->execute("PRAGMA busy_timeout = 2000");
        if (!inMemory) {
            db->execute("PRAGMA journal_mode = WAL");
        }
        db->execute("PRAGMA synchronous = NORMAL");
        db->execute(kSchema);
        db_ = std::move(db);
    } catch (const SqliteError& error) {
        becomeUnavailable(QStringLiteral("local_store_open_failed"), error.code());
    }
}

void CoreDataLocalStore::becomeUnavailable(const QString& event, int code)
{
    db_.reset();
    committed_.reset();
    logger_.error(event, {{QStringLiteral("result_code"), PrivacyLogValue::numeric(code)}});
}

void CoreDataLocalStore::logFailure(const QString& event, const QString& entity, int code) const
{
    logger_.error(event, {{QStringLiteral("entity"), PrivacyLogValue::publicText(entity)},
                          {QStringLiteral("result_code"), PrivacyLogValue::numeric(code)}});
}

void CoreDataLocalStore::setMarkers(const QString& first, const QString& second)
{
    for (const QString& key : {first, second}) {
        if (defaults_->boolValue(key) != true) {
            defaults_->setBool(key, true);
        }
    }
}

// ---- tasks

void CoreDataLocalStore::CommittedTasks::index()
{
    idCounts.clear();
    creationCounts.clear();
    idCounts.reserve(tasks.size());
    creationCounts.reserve(tasks.size());
    hasDuplicates = false;
    for (const TodoTask& task : std::as_const(tasks)) {
        hasDuplicates = ++idCounts[task.id] > 1 || hasDuplicates;
        ++creationCounts[storedDate(task.createdAt)];
    }
}

CoreDataLocalStore::CommittedTasks CoreDataLocalStore::fetchTasks()
{
    struct Source {
        TodoTaskSource source = TodoTaskSource::Manual;
        std::optional<QString> sourceKey;
        std::optional<QString> sourceQuote;
    };
    QHash<QUuid, Source> sources;
    sources.reserve(1024);
    SqliteStatement& sourceRows = db_->statement(kSelectTaskSources);
    while (sourceRows.step()) {
        const auto taskID = uuidColumn(sourceRows, 0);
        if (!taskID) {
            continue;
        }
        // A later row for the same task replaces an earlier one.
        sources.insert(*taskID, {todoTaskSourceFromStoredValue(sourceRows.text(1)), sourceRows.text(2),
                                 sourceRows.text(3)});
    }

    // Rows come in creation order; rows of one instant in list order (their stored rank).
    struct Row {
        qint64 createdAt;
        qint64 listOrder;
        qint64 rowId;
        TodoTask task;
    };
    std::vector<Row> found;
    SqliteStatement& rows = db_->statement(kSelectTasks);
    while (rows.step()) {
        const auto id = uuidColumn(rows, 1);
        const auto title = rows.text(3);
        const auto priority = enumColumn(rows, 5, todoTaskPriorityFromRaw);
        const auto status = enumColumn(rows, 6, todoTaskStatusFromRaw);
        const auto createdAt = rows.integer(9);
        const auto updatedAt = dateColumn(rows, 10);
        if (!id || !title || !priority || !status || !createdAt || !updatedAt) {
            continue; // unreadable here; the row stays in the file untouched
        }
        TodoTask task;
        task.id = *id;
        task.cloudID = rows.text(2);
        task.title = *title;
        task.detail = rows.text(4);
        task.priority = *priority;
        task.status = *status;
        task.dueAt = dateColumn(rows, 7);
        task.sourceQuote = rows.text(8);
        task.createdAt = QDateTime::fromMSecsSinceEpoch(*createdAt, Qt::UTC);
        task.updatedAt = *updatedAt;
        task.deletedAt = dateColumn(rows, 11);
        const auto source = sources.constFind(task.id);
        if (source != sources.constEnd()) {
            task.source = source->source;
            task.sourceKey = source->sourceKey;
            if (!task.sourceQuote) {
                task.sourceQuote = source->sourceQuote;
            }
        }
        found.push_back({*createdAt, rows.integer(12).value_or(0), *rows.integer(0), std::move(task)});
    }
    std::sort(found.begin(), found.end(), [](const Row& a, const Row& b) {
        return std::tie(a.createdAt, a.listOrder, a.rowId) < std::tie(b.createdAt, b.listOrder, b.rowId);
    });

    CommittedTasks fetched;
    fetched.tasks.reserve(qsizetype(found.size()));
    fetched.rowIds.reserve(qsizetype(found.size()));
    fetched.listOrders.reserve(qsizetype(found.size()));
    for (Row& row : found) {
        fetched.tasks.append(std::move(row.task));
        fetched.rowIds.append(row.rowId);
        fetched.listOrders.append(row.listOrder);
    }
    fetched.index();
    return fetched;
}

std::optional<TodoTaskList> CoreDataLocalStore::load()
{
    TodoTaskList tasks;
    if (db_) {
        try {
            committed_ = fetchTasks();
            tasks = committed_->tasks;
        } catch (const SqliteError& error) {
            // Saving over a list that could not be read would lose it: keep the file as it is.
            becomeUnavailable(QStringLiteral("local_store_read_failed"), error.code());
        }
    }
    if (!tasks.isEmpty()) {
        setMarkers(kStoreInitializedKey, kLegacyMigrationCompletedKey);
        return tasks;
    }
    if (defaults_->boolValue(kLegacyMigrationCompletedKey) != true && legacyPersistence_) {
        if (auto legacy = legacyPersistence_->load()) {
            if (replaceTasks(*legacy)) {
                setMarkers(kLegacyMigrationCompletedKey, kStoreInitializedKey);
            }
            return legacy;
        }
    }
    if (defaults_->boolValue(kStoreInitializedKey) == true) {
        return TodoTaskList{};
    }
    return std::nullopt;
}

void CoreDataLocalStore::save(const TodoTaskList& tasks)
{
    if (replaceTasks(tasks)) {
        setMarkers(kStoreInitializedKey, kLegacyMigrationCompletedKey);
    }
}

bool CoreDataLocalStore::replaceTasks(const TodoTaskList& tasks)
{
    if (!db_) {
        return false;
    }
    try {
        std::optional<CommittedTasks> next;
        db_->transaction([&] {
            if (!committed_) {
                committed_ = fetchTasks();
            }
            if (const auto plan = planSmallChange(*committed_, tasks)) {
                next = applySmallChange(*committed_, tasks, *plan);
            } else {
                next = rewriteChangedGroups(*committed_, tasks);
            }
        });
        committed_ = std::move(next);
        return true;
    } catch (const SqliteError& error) {
        committed_.reset(); // read again inside the next save
        logFailure(QStringLiteral("local_store_save_failed"), QStringLiteral("TaskRecord"), error.code());
        return false;
    }
}

// The usual change of the list - tasks edited in place, a few tasks added or removed in
// one place - found by walking the old and the new list side by side, without indexing
// the whole list. Nothing when the change is larger, or touches tasks created at the
// same instant as another task or tasks that share an identifier: rewriteChangedGroups()
// handles those.
std::optional<CoreDataLocalStore::ChangePlan> CoreDataLocalStore::planSmallChange(const CommittedTasks& old,
                                                                                  const TodoTaskList& tasks)
{
    constexpr int kMaxMovedTasks = 64;
    if (old.hasDuplicates) {
        return std::nullopt;
    }
    const qsizetype oldSize = old.tasks.size();
    const qsizetype newSize = tasks.size();
    qsizetype prefix = 0;
    while (prefix < oldSize && prefix < newSize && old.tasks[prefix].id == tasks[prefix].id) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < oldSize - prefix && suffix < newSize - prefix &&
           old.tasks[oldSize - 1 - suffix].id == tasks[newSize - 1 - suffix].id) {
        ++suffix;
    }
    if ((oldSize - prefix - suffix) + (newSize - prefix - suffix) > kMaxMovedTasks) {
        return std::nullopt;
    }

    ChangePlan plan;
    plan.prefix = prefix;
    plan.suffix = suffix;
    auto compareInPlace = [&](qsizetype oldPosition, qsizetype newPosition) {
        const TodoTask& before = old.tasks[oldPosition];
        const TodoTask& after = tasks[newPosition];
        if (before == after) {
            return true;
        }
        plan.rewritten.append({int(oldPosition), int(newPosition)});
        return before.createdAt == after.createdAt; // the rank among its twins stays
    };
    for (qsizetype i = 0; i < prefix; ++i) {
        if (!compareInPlace(i, i)) {
            return std::nullopt;
        }
    }
    for (qsizetype i = 1; i <= suffix; ++i) {
        if (!compareInPlace(oldSize - i, newSize - i)) {
            return std::nullopt;
        }
    }

    // Tasks leaving or entering the middle must have no twin created at the same instant,
    // so no other task's rank changes, and entering tasks must bring no second copy of an
    // identifier.
    QSet<QUuid> leavingIDs;
    QSet<qint64> leavingInstants;
    for (qsizetype i = prefix; i < oldSize - suffix; ++i) {
        const qint64 instant = storedDate(old.tasks[i].createdAt);
        if (old.creationCounts.value(instant) != 1) {
            return std::nullopt;
        }
        leavingIDs.insert(old.tasks[i].id);
        leavingInstants.insert(instant);
        plan.removed.append(int(i));
    }
    QSet<QUuid> enteringIDs;
    QSet<qint64> enteringInstants;
    for (qsizetype i = prefix; i < newSize - suffix; ++i) {
        const TodoTask& task = tasks[i];
        const qint64 instant = storedDate(task.createdAt);
        const bool idElsewhere = old.idCounts.contains(task.id) && !leavingIDs.contains(task.id);
        const bool instantElsewhere =
            old.creationCounts.contains(instant) && !leavingInstants.contains(instant);
        if (idElsewhere || instantElsewhere || enteringIDs.contains(task.id) ||
            enteringInstants.contains(instant)) {
            return std::nullopt;
        }
        enteringIDs.insert(task.id);
        enteringInstants.insert(instant);
        plan.inserted.append(int(i));
    }
    return plan;
}

CoreDataLocalStore::CommittedTasks CoreDataLocalStore::applySmallChange(const CommittedTasks& old,
                                                                        const TodoTaskList& tasks,
                                                                        const ChangePlan& plan)
{
    const qsizetype prefix = plan.prefix;
    const qsizetype suffix = plan.suffix;
    CommittedTasks next;
    next.tasks = tasks;
    next.rowIds.resize(tasks.size());
    next.listOrders.resize(tasks.size());
    std::copy_n(old.rowIds.cbegin(), prefix, next.rowIds.begin());
    std::copy_n(old.listOrders.cbegin(), prefix, next.listOrders.begin());
    std::copy_n(old.rowIds.cend() - suffix, suffix, next.rowIds.end() - suffix);
    std::copy_n(old.listOrders.cend() - suffix, suffix, next.listOrders.end() - suffix);
    next.idCounts = old.idCounts;
    next.creationCounts = old.creationCounts;

    for (const auto& [oldPosition, newPosition] : plan.rewritten) {
        deleteTask(old.rowIds[oldPosition], old.tasks[oldPosition].id);
        next.rowIds[newPosition] = insertTask(tasks[newPosition], old.listOrders[oldPosition]);
    }
    for (const int position : plan.removed) {
        const TodoTask& task = old.tasks[position];
        deleteTask(old.rowIds[position], task.id);
        next.idCounts.remove(task.id);
        next.creationCounts.remove(storedDate(task.createdAt));
    }
    for (const int position : plan.inserted) {
        const TodoTask& task = tasks[position];
        next.rowIds[position] = insertTask(task, 0);
        next.listOrders[position] = 0;
        next.idCounts.insert(task.id, 1);
        next.creationCounts.insert(storedDate(task.createdAt), 1);
    }
    return next;
}

// Any change: every identifier whose tasks differ from the stored rows (in content or in
// rank among tasks created at the same instant) has its rows replaced; identifiers no
// longer in the list lose theirs.
CoreDataLocalStore::CommittedTasks CoreDataLocalStore::rewriteChangedGroups(const CommittedTasks& old,
                                                                            const TodoTaskList& tasks)
{
    QHash<QUuid, QVector<int>> oldPositions;
    oldPositions.reserve(old.tasks.size());
    for (int i = 0; i < old.tasks.size(); ++i) {
        oldPositions[old.tasks[i].id].append(i);
    }

    CommittedTasks next;
    next.tasks = tasks;
    next.rowIds.resize(tasks.size());
    next.listOrders.resize(tasks.size());
    QHash<qint64, qint64> ranks;
    QHash<QUuid, QVector<int>> newPositions;
    ranks.reserve(tasks.size());
    newPositions.reserve(tasks.size());
    for (int i = 0; i < tasks.size(); ++i) {
        next.listOrders[i] = ranks[storedDate(tasks[i].createdAt)]++;
        newPositions[tasks[i].id].append(i);
    }

    for (auto it = oldPositions.cbegin(); it != oldPositions.cend(); ++it) {
        if (!newPositions.contains(it.key())) {
            for (const int position : it.value()) {
                deleteTask(old.rowIds[position], it.key());
            }
        }
    }
    for (auto it = newPositions.cbegin(); it != newPositions.cend(); ++it) {
        const QVector<int>& now = it.value();
        const QVector<int> before = oldPositions.value(it.key());
        bool unchanged = before.size() == now.size();
        for (int j = 0; unchanged && j < now.size(); ++j) {
            unchanged =
                old.tasks[before[j]] == tasks[now[j]] && old.listOrders[before[j]] == next.listOrders[now[j]];
        }
        if (unchanged) {
            for (int j = 0; j < now.size(); ++j) {
                next.rowIds[now[j]] = old.rowIds[before[j]];
            }
            continue;
        }
        for (const int position : before) {
            deleteTask(old.rowIds[position], it.key());
        }
        for (const int position : now) {
            next.rowIds[position] = insertTask(tasks[position], next.listOrders[position]);
        }
    }
    next.index();
    return next;
}

// Deletes one TaskRecord row and every source row of its task.
void CoreDataLocalStore::deleteTask(qint64 rowId, const QUuid& id)
{
    db_->statement(kDeleteTaskRow).bind(1, rowId).run();
    db_->statement(kDeleteTaskSources).bind(1, uuidText(id)).run();
}

// Inserts the TaskRecord row and the source row of a task; gives the TaskRecord row.
qint64 CoreDataLocalStore::insertTask(const TodoTask& task, qint64 listOrder)
{
    const QString idText = uuidText(task.id);
    db_->statement(kInsertTask)
        .bind(1, idText)
        .bind(2, task.cloudID)
        .bind(3, task.title)
        .bind(4, task.detail)
        .bind(5, toRaw(task.priority))
        .bind(6, toRaw(task.status))
        .bind(7, storedDate(task.dueAt))
        .bind(8, task.sourceQuote)
        .bind(9, storedDate(task.createdAt))
        .bind(10, storedDate(task.updatedAt))
        .bind(11, storedDate(task.deletedAt))
        .bind(12, listOrder)
        .run();
    const qint64 rowId = db_->lastInsertRowId();
    db_->statement(kInsertTaskSource)
        .bind(1, uuidText(QUuid::createUuid()))
        .bind(2, idText)
        .bind(3, toRaw(task.source))
        .bind(4, task.sourceKey)
        .bind(5, task.sourceQuote)
        .bind(6, storedDate(task.createdAt))
        .run();
    return rowId;
}

// ---- agent runs

QList<AgentRun> CoreDataLocalStore::loadAgentRuns()
{
    QList<AgentRun> runs;
    if (!db_) {
        return runs;
    }
    try {
        SqliteStatement& rows = db_->statement(kSelectAgentRuns);
        while (rows.step()) {
            const auto id = uuidColumn(rows, 0);
            const auto taskID = uuidColumn(rows, 1);
            const auto provider = enumColumn(rows, 2, agentProviderFromRaw);
            const auto sessionHash = rows.text(3);
            const auto state = enumColumn(rows, 8, agentRunStateFromRaw);
            const auto startedAt = dateColumn(rows, 10);
            const auto lastEventAt = dateColumn(rows, 12);
            const auto userOverride = enumColumn(rows, 13, agentRunUserOverrideFromRaw);
            const auto reminderState = enumColumn(rows, 14, agentRunReminderStateFromRaw);
            if (!id || !taskID || !provider || !sessionHash || !state || !startedAt || !lastEventAt ||
                !userOverride || !reminderState) {
                continue;
            }
            AgentRun run;
            run.id = *id;
            run.taskID = *taskID;
            run.provider = *provider;
            run.sessionIdentityHash = *sessionHash;
            run.turnIdentityHash = rows.text(4);
            run.workspaceDisplayName = rows.text(5);
            run.originBundleID = rows.text(6);
            if (const auto pid = rows.integer(7)) {
                run.originProcessID = static_cast<qint32>(static_cast<quint32>(*pid));
            }
            run.state = *state;
            run.outcome = enumColumn(rows, 9, agentRunOutcomeFromRaw);
            run.startedAt = *startedAt;
            run.endedAt = dateColumn(rows, 11);
            run.lastEventAt = *lastEventAt;
            run.userOverride = *userOverride;
            run.reminderState = *reminderState;
            runs.append(std::move(run));
        }
    } catch (const SqliteError& error) {
        logFailure(QStringLiteral("local_store_read_failed"), QStringLiteral("AgentRunRecord"), error.code());
        runs.clear();
    }
    return runs;
}

void CoreDataLocalStore::saveAgentRun(const AgentRun& run)
{
    writeAgentRuns({run});
}

void CoreDataLocalStore::saveAgentRuns(const QList<AgentRun>& runs)
{
    writeAgentRuns(runs);
}

void CoreDataLocalStore::writeAgentRuns(const QList<AgentRun>& runs)
{
    if (!db_) {
        return;
    }
    // Runs whose earlier save failed go along, each in its newest version only.
    QList<AgentRun> all = pendingRuns_;
    for (const AgentRun& run : runs) {
        all.removeIf([&](const AgentRun& pending) { return pending.id == run.id; });
        all.append(run);
    }
    try {
        db_->transaction([&] {
            for (const AgentRun& run : all) {
                db_->statement(kUpsertAgentRun)
                    .bind(1, uuidText(run.id))
                    .bind(2, uuidText(run.taskID))
                    .bind(3, toRaw(run.provider))
                    .bind(4, run.sessionIdentityHash)
                    .bind(5, run.turnIdentityHash)
                    .bind(6, run.workspaceDisplayName)
                    .bind(7, run.originBundleID)
                    .bind(8, run.originProcessID ? std::optional<qint64>(*run.originProcessID) : std::nullopt)
                    .bind(9, toRaw(run.state))
                    .bind(10, run.outcome ? std::optional(toRaw(*run.outcome)) : std::nullopt)
                    .bind(11, storedDate(run.startedAt))
                    .bind(12, storedDate(run.endedAt))
                    .bind(13, storedDate(run.lastEventAt))
                    .bind(14, toRaw(run.userOverride))
                    .bind(15, toRaw(run.reminderState))
                    .run();
            }
        });
        pendingRuns_.clear();
    } catch (const SqliteError& error) {
        pendingRuns_ = std::move(all);
        logFailure(QStringLiteral("local_store_save_failed"), QStringLiteral("AgentRunRecord"), error.code());
    }
}

// ---- capture sessions

QUuid CoreDataLocalStore::beginCaptureSession(const QString& surface, const QDateTime& startedAt)
{
    const QUuid id = QUuid::createUuid();
    if (db_) {
        writeCaptureSession({id, startedAt, std::nullopt, QStringLiteral("STARTED"),
                             std::max(0, screenCount_()), std::nullopt, surface});
    }
    return id;
}

void CoreDataLocalStore::completeCaptureSession(const QUuid& id, const QDateTime& completedAt,
                                                quint32 displayID, const QRectF& bounds)
{
    closeCaptureSession(id, completedAt, QStringLiteral("COMPLETED"), selectionHash(displayID, bounds));
}

void CoreDataLocalStore::cancelCaptureSession(const QUuid& id, const QDateTime& completedAt)
{
    closeCaptureSession(id, completedAt, QStringLiteral("CANCELLED"), std::nullopt);
}

void CoreDataLocalStore::failCaptureSession(const QUuid& id, const QDateTime& completedAt)
{
    closeCaptureSession(id, completedAt, QStringLiteral("FAILED"), std::nullopt);
}

void CoreDataLocalStore::closeCaptureSession(const QUuid& id, const QDateTime& completedAt,
                                             const QString& status,
                                             const std::optional<QString>& selectionHash)
{
    if (!db_) {
        return;
    }
    std::optional<CaptureSession> session;
    if (const auto pending = pendingSessions_.constFind(id); pending != pendingSessions_.constEnd()) {
        session = *pending;
    } else {
        try {
            SqliteStatement& row = db_->statement(kSelectCaptureSession).bind(1, uuidText(id));
            if (row.step()) {
                session = CaptureSession{id,
                                         dateColumn(row, 0).value_or(QDateTime()),
                                         dateColumn(row, 1),
                                         row.text(2).value_or(QString()),
                                         row.integer(3).value_or(0),
                                         row.text(4),
                                         row.text(5)};
            }
            row.reset(); // ends the read
        } catch (const SqliteError& error) {
            logFailure(QStringLiteral("local_store_read_failed"), QStringLiteral("CaptureSessionRecord"),
                       error.code());
            return;
        }
    }
    if (!session) {
        return; // never begun: nothing to close
    }
    session->completedAt = completedAt;
    session->status = status;
    if (selectionHash) {
        session->selectionHash = selectionHash;
    }
    writeCaptureSession(*session);
}

void CoreDataLocalStore::writeCaptureSession(const CaptureSession& session)
{
    pendingSessions_.insert(session.id, session);
    try {
        db_->transaction([&] {
            for (const CaptureSession& each : std::as_const(pendingSessions_)) {
                db_->statement(kUpsertCaptureSession)
                    .bind(1, uuidText(each.id))
                    .bind(2, storedDate(each.startedAt))
                    .bind(3, storedDate(each.completedAt))
                    .bind(4, each.status)
                    .bind(5, each.screenCount)
                    .bind(6, each.selectionHash)
                    .bind(7, each.surface)
                    .run();
            }
        });
        pendingSessions_.clear();
    } catch (const SqliteError& error) {
        logFailure(QStringLiteral("local_store_save_failed"), QStringLiteral("CaptureSessionRecord"),
                   error.code());
    }
}

QString CoreDataLocalStore::selectionHash(quint32 displayID, const QRectF& bounds)
{
    const QString text = QStringLiteral("%1:%2:%3:%4:%5")
                             .arg(displayID)
                             .arg(roundedPart(bounds.x()))
                             .arg(roundedPart(bounds.y()))
                             .arg(roundedPart(std::fabs(bounds.width())))
                             .arg(roundedPart(std::fabs(bounds.height())));
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace vellomark
