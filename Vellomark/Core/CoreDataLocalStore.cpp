#include "Core/CoreDataLocalStore.h"

#include "Core/JsonCoding.h"
#include "Core/LegacyTaskListStore.h"
#include "Platform/AppPaths.h"
#include "Platform/SqliteDatabase.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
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
// upper-case UUID text, enumerations their stored text. SettingRecord holds the store
// markers (value "true"); ReminderEventRecord and FeedbackEventRecord are part of the
// layout but not used yet.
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
    "updatedAt, deletedAt, listOrder FROM TaskRecord";
// Reading every row passes over each page of the table once: a small cache serves that
// as well as a large one, and spares touching megabytes of fresh memory.
constexpr const char* kReadCacheSize = "PRAGMA cache_size = -256";
constexpr const char* kCountTasks = "SELECT count(*) FROM TaskRecord";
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
constexpr const char* kSelectMarkers =
    "SELECT count(DISTINCT key) FROM SettingRecord WHERE key IN (?1, ?2) AND value = 'true'";
constexpr const char* kInsertMarker =
    "INSERT INTO SettingRecord (key, value, updatedAt) SELECT ?1, 'true', ?2 "
    "WHERE NOT EXISTS (SELECT 1 FROM SettingRecord WHERE key = ?1 AND value = 'true')";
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

// The value of each hexadecimal digit in either letter case; -1 for any other character.
constexpr std::array<signed char, 256> kHexDigitValues = [] {
    std::array<signed char, 256> values{};
    values.fill(-1);
    for (int c = '0'; c <= '9'; ++c) {
        values[std::size_t(c)] = static_cast<signed char>(c - '0');
    }
    for (int c = 'a'; c <= 'f'; ++c) {
        values[std::size_t(c)] = static_cast<signed char>(c - 'a' + 10);
        values[std::size_t(c - 'a' + 'A')] = static_cast<signed char>(c - 'a' + 10);
    }
    return values;
}();
// Where each of the 16 bytes starts in the 8-4-4-4-12 form.
constexpr std::array<int, 16> kUuidBytePositions{0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

// The 8-4-4-4-12 form in either letter case; read by hand, as a list of 10,000 tasks
// holds 20,000 of them.
std::optional<QUuid> uuidColumn(const SqliteStatement& row, int column)
{
    const auto text = row.utf8(column);
    if (!text || text->size() != 36) {
        return std::nullopt;
    }
    const char* characters = text->data();
    if (characters[8] != '-' || characters[13] != '-' || characters[18] != '-' || characters[23] != '-') {
        return std::nullopt;
    }
    std::array<uchar, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int position = kUuidBytePositions[i];
        const int high = kHexDigitValues[uchar(characters[position])];
        const int low = kHexDigitValues[uchar(characters[position + 1])];
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[i] = uchar(high << 4 | low);
    }
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), 16));
}

// A required enumeration column: its case, or nothing for a missing or unknown text.
template <typename FromRaw> auto enumColumn(const SqliteStatement& row, int column, FromRaw fromRaw)
{
    const auto text = row.text(column);
    return text ? fromRaw(*text) : decltype(fromRaw(QString())){};
}

struct TaskSource {
    TodoTaskSource source = TodoTaskSource::Manual;
    std::optional<QString> sourceKey;
    std::optional<QString> sourceQuote;
};
using TaskSources = QHash<QUuid, TaskSource>;

// Where a stored task row goes in the list, and where it was read.
struct TaskRowKey {
    qint64 createdAt;
    qint64 listOrder;
    qint64 rowId;
    qsizetype read;
    bool operator<(const TaskRowKey& other) const
    {
        return std::tie(createdAt, listOrder, rowId) <
               std::tie(other.createdAt, other.listOrder, other.rowId);
    }
};

// The task rows a read found readable, in the order the statement gave them.
struct TaskRowsRead {
    TodoTaskList tasks;
    std::vector<TaskRowKey> keys;
};

// A source row that says no more than a task without one: typed by hand, with no key and no
// quote. The saver writes one for every task typed by hand.
bool isManualSourceRow(const SqliteStatement& row)
{
    if (!row.isNull(2) || !row.isNull(3)) {
        return false;
    }
    static const QByteArray manual = toRaw(TodoTaskSource::Manual).toUtf8();
    const auto type = row.utf8(1);
    return !type || *type == manual;
}

// The source of each task whose source changes it; a manual one changes nothing and is not
// kept, so a long list of tasks typed by hand fills no table.
TaskSources readTaskSources(SqliteDatabase& db)
{
    TaskSources sources;
    SqliteStatement& rows = db.statement(kSelectTaskSources);
    while (rows.step()) {
        const auto taskID = uuidColumn(rows, 0);
        if (!taskID) {
            continue;
        }
        // A later row for the same task replaces an earlier one.
        if (isManualSourceRow(rows)) {
            sources.remove(*taskID);
        } else {
            sources.insert(*taskID,
                           {todoTaskSourceFromStoredValue(rows.text(1)), rows.text(2), rows.text(3)});
        }
    }
    return sources;
}

void attachSource(TodoTask& task, const TaskSources& sources)
{
    const auto source = sources.constFind(task.id);
    if (source != sources.constEnd()) {
        task.source = source->source;
        task.sourceKey = source->sourceKey;
        if (!task.sourceQuote) {
            task.sourceQuote = source->sourceQuote;
        }
    }
}

// The whole task list, about `expected` tasks, each with its source.
TaskRowsRead readTaskRows(SqliteDatabase& db, qsizetype expected)
{
    const TaskSources sources = readTaskSources(db);
    SqliteStatement& rows = db.statement(kSelectTasks);
    TaskRowsRead read;
    read.tasks.reserve(expected);
    read.keys.reserve(std::size_t(expected));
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
        TodoTask& task = read.tasks.emplace_back();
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
        attachSource(task, sources);
        read.keys.push_back(
            {*createdAt, rows.integer(12).value_or(0), *rows.integer(0), read.tasks.size() - 1});
    }
    return read;
}

// Puts the task read at `keys[i].read` at position i, for every i. The moves follow the
// cycles of that permutation, each task moved once, within the list's own storage: a second
// list would be megabytes of fresh memory for a long list.
void placeInKeyOrder(TodoTaskList& tasks, const std::vector<TaskRowKey>& keys)
{
    TodoTask* const items = tasks.data();
    std::vector<bool> placed(keys.size(), false);
    for (std::size_t start = 0; start < keys.size(); ++start) {
        if (placed[start]) {
            continue;
        }
        placed[start] = true;
        auto from = std::size_t(keys[start].read);
        if (from == start) {
            continue;
        }
        TodoTask held = std::move(items[start]);
        std::size_t at = start;
        while (from != start) {
            items[at] = std::move(items[from]);
            at = from;
            placed[at] = true;
            from = std::size_t(keys[at].read);
        }
        items[at] = std::move(held);
    }
}

// The tables whose readable rows are copied out of a damaged file.
const char* const kSalvagedTables[] = {"TaskRecord",          "TaskSourceRecord",     "SettingRecord",
                                       "ReminderEventRecord", "CaptureSessionRecord", "FeedbackEventRecord",
                                       "AgentRunRecord"};
constexpr const char* kDeleteOrphanSources =
    "DELETE FROM TaskSourceRecord WHERE taskLocalID NOT IN (SELECT localID FROM TaskRecord)";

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

// The files SQLite keeps beside the database: the write-ahead log, its shared-memory index and
// the rollback journal.
constexpr std::array<const char*, 3> kCompanionSuffixes{"-wal", "-shm", "-journal"};

// Something is there, and it is a symbolic link (whatever it leads to) or no plain file.
bool isLinkOrNotPlain(const QString& path)
{
    const QFileInfo file(path);
    return file.isSymLink() || (file.exists() && !file.isFile());
}

} // namespace

CoreDataLocalStore::CoreDataLocalStore(const QString& storePath, bool inMemory,
                                       std::shared_ptr<UserDefaults> defaults,
                                       std::shared_ptr<TaskStorePersistence> legacyPersistence,
                                       bool migratesLegacyUserDefaults, PrivacyLogger logger,
                                       std::function<int()> screenCount)
    : path_(inMemory ? QString() : (storePath.isEmpty() ? defaultStorePath() : storePath)),
      defaults_(std::move(defaults)), legacyPersistence_(std::move(legacyPersistence)),
      logger_(std::move(logger)), screenCount_(screenCount ? std::move(screenCount) : noScreens)
{
    if (!legacyPersistence_ && migratesLegacyUserDefaults) {
        legacyPersistence_ = std::make_shared<UserDefaultsTaskStorePersistence>(defaults_);
    }
    open(true);
}

CoreDataLocalStore::~CoreDataLocalStore() = default;

QString CoreDataLocalStore::defaultStorePath()
{
    const QString folder = AppPaths::dataDirectory();
    AppPaths::ensurePrivateDirectory(folder); // a failure shows when the file is opened
    return folder + QStringLiteral("/Vellomark.sqlite");
}

bool CoreDataLocalStore::isAvailable() const
{
    return db_ != nullptr && !listUnreadable_;
}

// ---- the file

// Opens the file without writing to it, unless it is new (then the schema is written). A
// file from a newer version is opened read-only; a damaged one is moved aside.
void CoreDataLocalStore::open(bool mayMoveAside)
{
    db_.reset();
    committed_.reset();
    schemaPending_ = false;
    markersInFile_ = false;
    const bool inMemory = path_.isEmpty();
    if (const QString folder = QFileInfo(path_).absolutePath(); !inMemory && !QFileInfo::exists(folder)) {
        AppPaths::ensurePrivateDirectory(folder);
    }
    // The database's companion files are the database as much as the file itself: SQLite
    // refuses a link in their place (every read and save then fails), and takes a FIFO or a
    // device there for its own file (failing on it, or removing it). Looked at before SQLite
    // opens anything, and before a new file is made.
    if (!inMemory) {
        for (const char* suffix : kCompanionSuffixes) {
            if (const QString companion = path_ + QLatin1String(suffix); isLinkOrNotPlain(companion)) {
                refuseFile(companion, QString::fromLatin1(suffix + 1));
                return;
            }
        }
    }
    // SQLite gives the -wal and -shm files the mode of the database file.
    if (!inMemory && !AppPaths::ensurePrivateFile(path_)) {
        if (isLinkOrNotPlain(path_)) {
            refuseFile(path_, QStringLiteral("database"));
            return;
        }
        logger_.error(
            QStringLiteral("local_store_open_failed"),
            {{QStringLiteral("reason"), PrivacyLogValue::publicText(QStringLiteral("not_private"))}});
        return;
    }
    try {
        auto db = std::make_unique<SqliteDatabase>(inMemory ? QStringLiteral(":memory:") : path_);
        db->execute("PRAGMA busy_timeout = 2000");
        const qint64 version = db->integerResult("PRAGMA user_version");
        if (version > kSchemaVersion) {
            db = std::make_unique<SqliteDatabase>(path_, SqliteDatabase::Access::ReadOnly);
            db->execute("PRAGMA busy_timeout = 2000");
            db_ = std::move(db);
            if (!newerVersion_) {
                newerVersion_ = true;
                logger_.error(QStringLiteral("local_store_newer_version"),
                              {{QStringLiteral("user_version"), PrivacyLogValue::numeric(version)}});
            }
            setSavingProblem(LocalStoreSavingProblem::NewerVersion);
            return;
        }
        if (!inMemory) {
            try {
                db->execute("PRAGMA journal_mode = WAL");
            } catch (const SqliteError&) {
                // A file that cannot be written now keeps its journal mode; it is still read.
            }
        }
        db->execute("PRAGMA synchronous = NORMAL");
        db_ = std::move(db);
        schemaPending_ = version < kSchemaVersion;
    } catch (const SqliteError& error) {
        db_.reset();
        if (mayMoveAside && isCorruptionError(error.code())) {
            moveAsideAndSalvage(error.code());
        } else {
            logger_.error(QStringLiteral("local_store_open_failed"),
                          {{QStringLiteral("result_code"), PrivacyLogValue::numeric(error.code())}});
        }
        return;
    }
    if (schemaPending_) {
        createSchema();
    }
}

// A link or no plain file in the place of the database or of a companion file: whatever it
// leads to stays as it is, and no later save can change that.
void CoreDataLocalStore::refuseFile(const QString& file, const QString& kind)
{
    notAPlainFile_ = true;
    refusedFile_ = file;
    logger_.error(
        QStringLiteral("local_store_open_failed"),
        {{QStringLiteral("reason"), PrivacyLogValue::publicText(QStringLiteral("not_a_plain_file"))},
         {QStringLiteral("file"), PrivacyLogValue::publicText(kind)}});
    setSavingProblem(LocalStoreSavingProblem::NotAPlainFile);
}

void CoreDataLocalStore::createSchema()
{
    try {
        db_->transaction([&] { db_->execute(kSchema); });
        schemaPending_ = false;
    } catch (const SqliteError& error) {
        logFailure(QStringLiteral("local_store_save_failed"), QStringLiteral("schema"), error.code());
        setSavingProblem(LocalStoreSavingProblem::WriteFailed);
    }
}

// Before each write: a file that could not be opened, or was opened read-only because it
// could not be written, is opened again; a schema that could not be written is written.
bool CoreDataLocalStore::ensureWritable()
{
    if (!acceptsWrites()) {
        return false;
    }
    if (!db_ || db_->isReadOnly()) {
        open(true);
    }
    if (!db_ || newerVersion_ || listUnreadable_) {
        return false;
    }
    if (db_->isReadOnly()) {
        logger_.error(QStringLiteral("local_store_save_failed"),
                      {{QStringLiteral("reason"), PrivacyLogValue::publicText(QStringLiteral("read_only"))}});
        return false;
    }
    if (schemaPending_) {
        createSchema();
    }
    return !schemaPending_;
}

// A damaged file is kept for the user under another name (with its -wal and -shm files),
// and every row SQLite can still read from it is copied into a new file.
void CoreDataLocalStore::moveAsideAndSalvage(int code)
{
    db_.reset();
    committed_.reset();
    const QString aside = AppPaths::asideFilePath(path_, QDateTime::currentDateTimeUtc());
    if (!QFile::rename(path_, aside)) {
        stopUsingFile(QStringLiteral("local_store_open_failed"), code);
        return;
    }
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(path_ + suffix)) {
            QFile::rename(path_ + suffix, aside + suffix);
        }
    }
    logger_.error(QStringLiteral("local_store_moved_aside"),
                  {{QStringLiteral("result_code"), PrivacyLogValue::numeric(code)}});
    open(false);
    if (!db_ || schemaPending_ || db_->isReadOnly()) {
        return; // the rows stay in the copy
    }
    try {
        SqliteDatabase source(aside, SqliteDatabase::Access::ReadOnly);
        qint64 copied = 0;
        db_->transaction([&] {
            for (const char* table : kSalvagedTables) {
                copied += db_->copyReadableRows(source, QString::fromLatin1(table));
            }
            db_->execute(kDeleteOrphanSources);
        });
        logger_.info(QStringLiteral("local_store_rows_salvaged"),
                     {{QStringLiteral("row_count"), PrivacyLogValue::numeric(copied)}});
    } catch (const SqliteError& error) {
        logFailure(QStringLiteral("local_store_salvage_failed"), QStringLiteral("all"), error.code());
    }
}

// For a file whose task list cannot be read: saving over it would lose the list.
void CoreDataLocalStore::stopUsingFile(const QString& event, int code)
{
    db_.reset();
    committed_.reset();
    listUnreadable_ = true;
    logger_.error(event, {{QStringLiteral("result_code"), PrivacyLogValue::numeric(code)}});
    setSavingProblem(LocalStoreSavingProblem::WriteFailed);
}

// A failed read or write: logged; a damaged file is moved aside at once.
void CoreDataLocalStore::handleError(const QString& event, const QString& entity, const SqliteError& error)
{
    logFailure(event, entity, error.code());
    if (isCorruptionError(error.code()) && db_ && !path_.isEmpty()) {
        moveAsideAndSalvage(error.code());
    }
}

void CoreDataLocalStore::logFailure(const QString& event, const QString& entity, int code) const
{
    logger_.error(event, {{QStringLiteral("entity"), PrivacyLogValue::publicText(entity)},
                          {QStringLiteral("result_code"), PrivacyLogValue::numeric(code)}});
}

void CoreDataLocalStore::setSavingProblem(LocalStoreSavingProblem problem)
{
    if (newerVersion_) {
        problem = LocalStoreSavingProblem::NewerVersion;
    } else if (notAPlainFile_) {
        problem = LocalStoreSavingProblem::NotAPlainFile;
    }
    if (savingProblem_ != problem) {
        savingProblem_ = problem;
        emit savingProblemChanged(problem);
    }
}

// ---- tasks

StoredTaskRows CoreDataLocalStore::fetchTasks()
{
    // Counting first sizes the containers once: growing them row by row moved every task
    // several times and touched fresh memory each time.
    const auto expected = qsizetype(db_->integerResult(kCountTasks));
    TaskRowsRead read = readTaskRows(*db_, expected);

    // Rows come in creation order; rows of one instant in list order (their stored rank).
    // The file often holds them in that order already; when it does not, the order keys are
    // sorted and the tasks put in that order within the list they were read into.
    std::vector<TaskRowKey>& keys = read.keys;
    if (!std::is_sorted(keys.begin(), keys.end())) {
        std::sort(keys.begin(), keys.end());
        placeInKeyOrder(read.tasks, keys);
    }
    StoredTaskRows fetched;
    fetched.tasks = std::move(read.tasks);
    fetched.rowIds.reserve(qsizetype(keys.size()));
    fetched.listOrders.reserve(qsizetype(keys.size()));
    for (const TaskRowKey& key : keys) {
        fetched.rowIds.append(key.rowId);
        fetched.listOrders.append(key.listOrder);
    }
    fetched.indexed = false;
    return fetched;
}

// Reads the task list into committed_, moving a damaged file aside first (and reading
// what was saved from it); any other failure stops the use of the file.
void CoreDataLocalStore::readTasks()
{
    for (int attempt = 0; attempt < 2 && db_ && !committed_; ++attempt) {
        if (schemaPending_) {
            committed_ = StoredTaskRows{};
            return;
        }
        try {
            dataVersion_ = db_->integerResult("PRAGMA data_version");
            // What the read's small cache kept is released after; the next read is a rare one.
            db_->execute(kReadCacheSize);
            committed_ = fetchTasks();
            db_->execute("PRAGMA cache_size = -2000");
            db_->releaseCachedPages();
        } catch (const SqliteError& error) {
            if (attempt == 0 && isCorruptionError(error.code()) && !path_.isEmpty()) {
                logFailure(QStringLiteral("local_store_read_failed"), QStringLiteral("TaskRecord"),
                           error.code());
                moveAsideAndSalvage(error.code());
                continue;
            }
            stopUsingFile(QStringLiteral("local_store_read_failed"), error.code());
        }
    }
}

bool CoreDataLocalStore::markersStored()
{
    if (!markersInFile_ && db_ && !schemaPending_) {
        try {
            SqliteStatement& row = db_->statement(kSelectMarkers)
                                       .bind(1, kStoreInitializedKey)
                                       .bind(2, kLegacyMigrationCompletedKey);
            markersInFile_ = row.step() && row.integer(0) == 2;
            row.reset();
        } catch (const SqliteError& error) {
            logFailure(QStringLiteral("local_store_read_failed"), QStringLiteral("SettingRecord"),
                       error.code());
        }
    }
    return markersInFile_;
}

std::optional<TodoTaskList> CoreDataLocalStore::load()
{
    if (!listUnreadable_) {
        readTasks();
    }
    if (committed_ && !committed_->tasks.isEmpty()) {
        copyMarkersToDefaults();
        return committed_->tasks;
    }
    const bool stored = markersStored();
    const bool migrated = stored || defaults_->boolValue(kLegacyMigrationCompletedKey) == true;
    if (!migrated && legacyPersistence_) {
        if (auto legacy = legacyPersistence_->load()) {
            // Stored with the markers in one transaction, or kept pending until a save works.
            pendingTasks_ = *legacy;
            writePending();
            return legacy;
        }
    }
    if (listEverStored()) {
        return TodoTaskList{};
    }
    return std::nullopt;
}

bool CoreDataLocalStore::listEverStored()
{
    return markersStored() || defaults_->boolValue(kStoreInitializedKey) == true;
}

void CoreDataLocalStore::save(const TodoTaskList& tasks)
{
    pendingTasks_ = tasks;
    writePending();
}

// Every write goes through here: whatever is pending of each kind is written, each kind
// in its own transaction; what fails stays pending for the next write.
void CoreDataLocalStore::writePending()
{
    if (!pendingTasks_ && pendingRuns_.isEmpty() && pendingSessions_.isEmpty()) {
        return;
    }
    bool written = ensureWritable();
    if (written && pendingTasks_) {
        written = writeTasks(*pendingTasks_);
    }
    if (written) {
        written =
            writeRows(pendingRuns_, QStringLiteral("AgentRunRecord"), &CoreDataLocalStore::upsertAgentRun);
    }
    if (written) {
        written = writeRows(pendingSessions_, QStringLiteral("CaptureSessionRecord"),
                            &CoreDataLocalStore::upsertCaptureSession);
    }
    setSavingProblem(written ? LocalStoreSavingProblem::None : LocalStoreSavingProblem::WriteFailed);
}

UnsavedWork CoreDataLocalStore::saveAgain(const TodoTaskList& shownWhenNoneStored)
{
    writePending();
    return unsavedWork(shownWhenNoneStored);
}

UnsavedWork CoreDataLocalStore::unsavedWork(const TodoTaskList& shownWhenNoneStored)
{
    UnsavedWork unsaved;
    unsaved.retryable = acceptsWrites();
    unsaved.agentRuns = static_cast<int>(pendingRuns_.rows().size());
    unsaved.captureSessions = static_cast<int>(pendingSessions_.rows().size());
    if (!pendingTasks_) {
        return unsaved;
    }
    // Compared with what the file holds, as far as it can be read.
    StoredTaskRows stored;
    try {
        if (committed_) {
            stored = *committed_;
        } else if (db_) {
            stored = fetchTasks();
        }
    } catch (const SqliteError&) {
        stored = {};
    }
    QSet<QUuid> listed;
    for (const TodoTask& task : std::as_const(*pendingTasks_)) {
        listed.insert(task.id);
    }
    // What the next start shows, and how the list differs from it.
    const TodoTaskList* shownNext = &stored.tasks;
    if (stored.tasks.isEmpty() && !listEverStored()) {
        shownNext = &shownWhenNoneStored;
        QHash<QUuid, const TodoTask*> shown;
        for (const TodoTask& task : shownWhenNoneStored) {
            shown.insert(task.id, &task);
        }
        for (const TodoTask& task : std::as_const(*pendingTasks_)) {
            const TodoTask* same = shown.value(task.id);
            unsaved.tasksChanged += same != nullptr && *same == task ? 0 : 1;
        }
    } else {
        if (!stored.indexed) {
            stored.index();
        }
        unsaved.tasksChanged =
            static_cast<int>(TaskSavePlanner::plan(stored, *pendingTasks_).insertions.size());
    }
    for (const TodoTask& task : *shownNext) {
        unsaved.tasksRemoved += listed.contains(task.id) ? 0 : 1;
    }
    return unsaved;
}

// One transaction: rows read again when another connection changed the file since they
// were last read, the planned rows deleted and inserted, the markers stored.
bool CoreDataLocalStore::writeTasks(const TodoTaskList& tasks)
{
    try {
        std::optional<StoredTaskRows> next;
        qint64 version = 0;
        db_->transaction([&] {
            version = db_->integerResult("PRAGMA data_version");
            if (!committed_ || version != dataVersion_) {
                committed_ = fetchTasks();
            }
            if (!committed_->indexed) {
                committed_->index();
            }
            const TaskSavePlan plan = TaskSavePlanner::plan(*committed_, tasks);
            for (const int position : plan.deletions) {
                deleteTask(committed_->rowIds[position], committed_->tasks[position].id);
            }
            QVector<qint64> insertedRows;
            insertedRows.reserve(plan.insertions.size());
            for (const TaskSavePlan::Insertion& insertion : plan.insertions) {
                insertedRows.append(insertTask(tasks[insertion.position], insertion.listOrder));
            }
            next = TaskSavePlanner::apply(*committed_, tasks, plan, insertedRows);
            writeMarkers();
        });
        committed_ = std::move(next);
        dataVersion_ = version;
        markersInFile_ = true;
        pendingTasks_.reset();
    } catch (const SqliteError& error) {
        committed_.reset(); // read again inside the next save
        handleError(QStringLiteral("local_store_save_failed"), QStringLiteral("TaskRecord"), error);
        return false;
    }
    copyMarkersToDefaults();
    return true;
}

void CoreDataLocalStore::writeMarkers()
{
    if (markersInFile_) {
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const QString& key : {kStoreInitializedKey, kLegacyMigrationCompletedKey}) {
        db_->statement(kInsertMarker).bind(1, key).bind(2, now).run();
    }
}

// Older versions read the markers from the settings file only.
void CoreDataLocalStore::copyMarkersToDefaults()
{
    for (const QString& key : {kStoreInitializedKey, kLegacyMigrationCompletedKey}) {
        if (defaults_->boolValue(key) != true) {
            defaults_->setBool(key, true);
        }
    }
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
    if (!isAvailable() || schemaPending_) {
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

template <typename Row> void CoreDataLocalStore::PendingRows<Row>::put(const Row& row)
{
    rows_.removeIf([&](const Row& pending) { return pending.id == row.id; });
    rows_.append(row);
}

template <typename Row> const Row* CoreDataLocalStore::PendingRows<Row>::find(const QUuid& id) const
{
    const auto it = std::find_if(rows_.cbegin(), rows_.cend(), [&](const Row& row) { return row.id == id; });
    return it == rows_.cend() ? nullptr : &*it;
}

// Writes every pending row of one kind in one transaction; they stay pending when it fails.
template <typename Row>
bool CoreDataLocalStore::writeRows(PendingRows<Row>& pending, const QString& entity,
                                   void (CoreDataLocalStore::*writeRow)(const Row&))
{
    if (pending.isEmpty()) {
        return true;
    }
    try {
        db_->transaction([&] {
            for (const Row& row : pending.rows()) {
                (this->*writeRow)(row);
            }
        });
        pending.clear();
        return true;
    } catch (const SqliteError& error) {
        handleError(QStringLiteral("local_store_save_failed"), entity, error);
        return false;
    }
}

void CoreDataLocalStore::saveAgentRun(const AgentRun& run)
{
    saveAgentRuns({run});
}

void CoreDataLocalStore::saveAgentRuns(const QList<AgentRun>& runs)
{
    if (!acceptsWrites()) {
        return; // the file is not written again in this process
    }
    // Runs whose earlier save failed go along, each in its newest version only.
    for (const AgentRun& run : runs) {
        pendingRuns_.put(run);
    }
    writePending();
}

void CoreDataLocalStore::upsertAgentRun(const AgentRun& run)
{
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

// ---- capture sessions

QUuid CoreDataLocalStore::beginCaptureSession(const QString& surface, const QDateTime& startedAt)
{
    const QUuid id = QUuid::createUuid();
    if (acceptsWrites()) {
        pendingSessions_.put({id, startedAt, std::nullopt, QStringLiteral("STARTED"),
                              std::max(0, screenCount_()), std::nullopt, surface});
        writePending();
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
    if (!acceptsWrites()) {
        return;
    }
    std::optional<CaptureSession> session;
    if (const CaptureSession* pending = pendingSessions_.find(id)) {
        session = *pending;
    } else if (db_ && !schemaPending_) {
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
    pendingSessions_.put(*session);
    writePending();
}

void CoreDataLocalStore::upsertCaptureSession(const CaptureSession& session)
{
    db_->statement(kUpsertCaptureSession)
        .bind(1, uuidText(session.id))
        .bind(2, storedDate(session.startedAt))
        .bind(3, storedDate(session.completedAt))
        .bind(4, session.status)
        .bind(5, session.screenCount)
        .bind(6, session.selectionHash)
        .bind(7, session.surface)
        .run();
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
