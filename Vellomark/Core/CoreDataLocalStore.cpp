#include "Core/CoreDataLocalStore.h"

#include "Core/JsonCoding.h"
#include "Core/LegacyTaskListStore.h"
#include "Platform/AppPaths.h"
#include "Platform/SqliteDatabase.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QTimeZone>

#include <cmath>
#include <limits>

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
CREATE INDEX IF NOT EXISTS TaskRecordByCreation ON TaskRecord (createdAt, listOrder);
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
    "deletedAt, listOrder FROM TaskRecord ORDER BY createdAt, listOrder, rowid";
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
    return QDateTime::fromMSecsSinceEpoch(*milliseconds, QTimeZone::utc());
}

std::optional<QUuid> uuidColumn(const SqliteStatement& row, int column)
{
    const auto text = row.text(column);
    return text ? uuidFromText(*text) : std::nullopt;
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

int defaultScreenCount()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::screens().size()
                                                                        : 0;
}

} // namespace

CoreDataLocalStore::CoreDataLocalStore(const QString& storePath, bool inMemory,
                                       std::shared_ptr<UserDefaults> defaults,
                                       std::shared_ptr<TaskStorePersistence> legacyPersistence,
                                       bool migratesLegacyUserDefaults, PrivacyLogger logger,
                                       std::function<int()> screenCount)
    : defaults_(std::move(defaults)), legacyPersistence_(std::move(legacyPersistence)),
      logger_(std::move(logger)), screenCount_(screenCount ? std::move(screenCount) : defaultScreenCount)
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
        db->execute("PRAGMA synchronous = FULL");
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

void CoreDataLocalStore::logSaveFailure(const QString& entity, int code) const
{
    logger_.error(QStringLiteral("local_store_save_failed"),
                  {{QStringLiteral("entity"), PrivacyLogValue::publicText(entity)},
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

CoreDataLocalStore::Fetched CoreDataLocalStore::fetchTasks()
{
    struct Source {
        TodoTaskSource source = TodoTaskSource::Manual;
        std::optional<QString> sourceKey;
        std::optional<QString> sourceQuote;
    };
    QHash<QUuid, Source> sources;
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

    Fetched fetched;
    SqliteStatement& rows = db_->statement(kSelectTasks);
    while (rows.step()) {
        const auto id = uuidColumn(rows, 1);
        const auto title = rows.text(3);
        const auto priority = enumColumn(rows, 5, todoTaskPriorityFromRaw);
        const auto status = enumColumn(rows, 6, todoTaskStatusFromRaw);
        const auto createdAt = dateColumn(rows, 9);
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
        task.createdAt = *createdAt;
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
        fetched.stored[task.id].append({*rows.integer(0), task, rows.integer(12).value_or(0)});
        fetched.tasks.append(std::move(task));
    }
    return fetched;
}

std::optional<TodoTaskList> CoreDataLocalStore::load()
{
    TodoTaskList tasks;
    if (db_) {
        try {
            Fetched fetched = fetchTasks();
            tasks = std::move(fetched.tasks);
            committed_ = std::move(fetched.stored);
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
        db_->transaction([&] {
            if (!committed_) {
                committed_ = fetchTasks().stored;
            }
            // Tasks created at the same instant load in list order: each row keeps its
            // rank among the tasks of its creation time.
            QHash<qint64, qint64> ranks;
            QHash<QUuid, QVector<int>> indicesByID;
            QVector<qint64> listOrders(tasks.size());
            ranks.reserve(tasks.size());
            indicesByID.reserve(tasks.size());
            for (int i = 0; i < tasks.size(); ++i) {
                listOrders[i] = ranks[storedDate(tasks[i].createdAt)]++;
                indicesByID[tasks[i].id].append(i);
            }
            for (auto it = committed_->begin(); it != committed_->end();) {
                if (!indicesByID.contains(it.key())) {
                    for (const StoredTask& row : it.value()) {
                        db_->statement(kDeleteTaskRow).bind(1, row.rowId).run();
                    }
                    db_->statement(kDeleteTaskSources).bind(1, uuidText(it.key())).run();
                    it = committed_->erase(it);
                } else {
                    ++it;
                }
            }
            for (int i = 0; i < tasks.size(); ++i) {
                const QVector<int>& indices = indicesByID[tasks[i].id];
                if (indices.first() == i) {
                    writeTaskGroup(tasks[i].id, tasks, indices, listOrders);
                }
            }
        });
        return true;
    } catch (const SqliteError& error) {
        committed_.reset(); // read again inside the next save
        logSaveFailure(QStringLiteral("TaskRecord"), error.code());
        return false;
    }
}

// Writes the rows of every task with id `id` (usually one), unless they are stored as
// they are already.
void CoreDataLocalStore::writeTaskGroup(const QUuid& id, const TodoTaskList& tasks,
                                        const QVector<int>& indices, const QVector<qint64>& listOrders)
{
    QVector<StoredTask>& stored = (*committed_)[id];
    bool unchanged = stored.size() == indices.size();
    for (int j = 0; unchanged && j < indices.size(); ++j) {
        unchanged = stored[j].task == tasks[indices[j]] && stored[j].listOrder == listOrders[indices[j]];
    }
    if (unchanged) {
        return;
    }
    for (const StoredTask& row : stored) {
        db_->statement(kDeleteTaskRow).bind(1, row.rowId).run();
    }
    const QString idText = uuidText(id);
    db_->statement(kDeleteTaskSources).bind(1, idText).run();
    stored.clear();
    for (const int index : indices) {
        const TodoTask& task = tasks[index];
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
            .bind(12, listOrders[index])
            .run();
        stored.append({db_->lastInsertRowId(), task, listOrders[index]});
        db_->statement(kInsertTaskSource)
            .bind(1, uuidText(QUuid::createUuid()))
            .bind(2, idText)
            .bind(3, toRaw(task.source))
            .bind(4, task.sourceKey)
            .bind(5, task.sourceQuote)
            .bind(6, storedDate(task.createdAt))
            .run();
    }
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
        logger_.error(
            QStringLiteral("local_store_read_failed"),
            {{QStringLiteral("entity"), PrivacyLogValue::publicText(QStringLiteral("AgentRunRecord"))},
             {QStringLiteral("result_code"), PrivacyLogValue::numeric(error.code())}});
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
    // Runs whose earlier save failed go first, so the newer version of a run wins.
    QList<AgentRun> all = pendingRuns_ + runs;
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
        logSaveFailure(QStringLiteral("AgentRunRecord"), error.code());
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
            logger_.error(QStringLiteral("local_store_read_failed"),
                          {{QStringLiteral("entity"),
                            PrivacyLogValue::publicText(QStringLiteral("CaptureSessionRecord"))},
                           {QStringLiteral("result_code"), PrivacyLogValue::numeric(error.code())}});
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
        logSaveFailure(QStringLiteral("CaptureSessionRecord"), error.code());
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
