/*
 * Wraps one SQLite connection and its prepared statements, and turns SQLite's failures into
 * SqliteError exceptions. statement() prepares a text once, keeps it in statements_ and hands it
 * out reset; the caller then binds parameters, counted from 1, steps, and reads columns, counted
 * from 0. A failing statement reports through the database's fail(), which takes the details from
 * the connection. copyReadableRows() stands apart: it salvages a table from another, possibly
 * damaged database and takes a read failure there as the end of a pass.
 */
#include "Platform/SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace vellomark {

namespace {

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using OwnedStatement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct ValueDeleter {
    void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};
using OwnedValue = std::unique_ptr<sqlite3_value, ValueDeleter>;

// The file name SQLite is given: the folders above the file resolved, so that refusing
// a symbolic link (SQLITE_OPEN_NOFOLLOW, which looks at every part of the name) concerns
// the file alone.
QByteArray fileName(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QFile::encodeName(folder.isEmpty() ? info.absoluteFilePath()
                                              : folder + QLatin1Char('/') + info.fileName());
}

// Names cannot be bound as parameters, so they are quoted into the SQL with inner quotes doubled:
// a"b becomes "a""b".
QString quotedName(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

bool isCorruptionError(int code)
{
    // The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX, 779, gives 779 &
    // 0xff = 11, which is SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

SqliteStatement::SqliteStatement(SqliteDatabase& database, sqlite3_stmt* statement)
    : database_(database), statement_(statement)
{
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(statement_);
}

void SqliteStatement::check(int result) const
{
    if (result != SQLITE_OK) {
        database_.fail(result);
    }
}

SqliteStatement& SqliteStatement::reset()
{
    // sqlite3_reset() keeps the bindings, so they are cleared as well; otherwise a parameter left
    // unbound would reuse the value of the last run.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since `utf8` is gone when this returns.
    check(sqlite3_bind_text64(statement_, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                              SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<QString>& text)
{
    return text ? bind(index, *text) : bindNull(index);
}

SqliteStatement& SqliteStatement::bind(int index, qint64 number)
{
    check(sqlite3_bind_int64(statement_, index, number));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<qint64>& number)
{
    return number ? bind(index, *number) : bindNull(index);
}

SqliteStatement& SqliteStatement::bindNull(int index)
{
    check(sqlite3_bind_null(statement_, index));
    return *this;
}

bool SqliteStatement::step()
{
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    // Reset before the throw, so that a cached statement is not left in the middle of a run.
    sqlite3_reset(statement_);
    database_.fail(result);
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::optional<QString> SqliteStatement::text(int column) const
{
    // The type is asked first because sqlite3_column_text() would turn a number into text. The
    // byte count is read after that call, so that it counts the UTF-8 form.
    if (sqlite3_column_type(statement_, column) != SQLITE_TEXT) {
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(statement_, column));
}

// Like text() but without a copy: the view points into SQLite's memory and must not be used after
// the next step() or reset().
std::optional<QByteArrayView> SqliteStatement::utf8(int column) const
{
    if (sqlite3_column_type(statement_, column) != SQLITE_TEXT) {
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return QByteArrayView(bytes, sqlite3_column_bytes(statement_, column));
}

std::optional<qint64> SqliteStatement::integer(int column) const
{
    if (sqlite3_column_type(statement_, column) != SQLITE_INTEGER) {
        return std::nullopt;
    }
    return sqlite3_column_int64(statement_, column);
}

SqliteDatabase::SqliteDatabase(const QString& path, Access access)
{
    const bool inMemory = path == QLatin1String(":memory:");
    const QByteArray name = inMemory ? QByteArray(":memory:") : fileName(path);
    // Without SQLite's own mutex, two threads must not use the connection or its statements at the
    // same time.
    int flags = SQLITE_OPEN_NOMUTEX;
    flags |= access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (!inMemory) {
        flags |= SQLITE_OPEN_NOFOLLOW;
    }
    const int result = sqlite3_open_v2(name.constData(), &handle_, flags, nullptr);
    if (result != SQLITE_OK) {
        // A failed open usually still leaves a handle that holds the details. They are copied
        // before it is closed, and it is closed here because the destructor does not run when the
        // constructor throws.
        const std::string message = handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(result);
        const int code = handle_ ? sqlite3_extended_errcode(handle_) : result;
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
        throw SqliteError(code, message);
    }
    sqlite3_extended_result_codes(handle_, 1);
}

SqliteDatabase::~SqliteDatabase()
{
    // Statements go first: sqlite3_close_v2() would keep the connection alive until the last of
    // them is finalized.
    statements_.clear();
    sqlite3_close_v2(handle_);
}

void SqliteDatabase::fail(int result) const
{
    throw SqliteError(sqlite3_extended_errcode(handle_) ? sqlite3_extended_errcode(handle_) : result,
                      sqlite3_errmsg(handle_));
}

void SqliteDatabase::execute(const char* sql)
{
    const int result = sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        fail(result);
    }
}

// The same text gives the same object, reset: this ends the rows of an earlier use, so a loop over
// a statement must not ask for its own text again.
SqliteStatement& SqliteDatabase::statement(const char* sql)
{
    auto& slot = statements_[sql];
    if (!slot) {
        sqlite3_stmt* prepared = nullptr;
        const int result =
            sqlite3_prepare_v3(handle_, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
        if (result != SQLITE_OK) {
            statements_.erase(sql);
            fail(result);
        }
        slot.reset(new SqliteStatement(*this, prepared));
    }
    return slot->reset();
}

qint64 SqliteDatabase::integerResult(const char* sql)
{
    SqliteStatement& row = statement(sql);
    // No row, NULL or a value that is not an integer counts as 0, as with MAX() over an empty
    // table.
    const qint64 value = row.step() ? row.integer(0).value_or(0) : 0;
    // Left after one row, the statement would keep its read transaction open.
    row.reset();
    return value;
}

bool SqliteDatabase::isReadOnly() const
{
    return sqlite3_db_readonly(handle_, "main") == 1;
}

QStringList SqliteDatabase::columnNames(const QString& table)
{
    sqlite3_stmt* prepared = nullptr;
    const QByteArray sql = QStringLiteral("PRAGMA table_info(%1)").arg(quotedName(table)).toUtf8();
    if (const int result = sqlite3_prepare_v2(handle_, sql.constData(), -1, &prepared, nullptr);
        result != SQLITE_OK) {
        fail(result);
    }
    OwnedStatement rows(prepared);
    QStringList names;
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(prepared)) == SQLITE_ROW) {
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(prepared, 1)));
    }
    if (result != SQLITE_DONE) {
        fail(result);
    }
    return names;
}

// Copies the columns both tables have, working from both ends of the source towards the damage.
// With rowids 1 to 100 and 40 to 60 unreadable, the first pass writes 1 to 39, the second reads
// 100 down to 61, and 79 rows are copied. A failed write throws, and rows written before it stay
// unless the caller rolls back. A source table without rowids yields nothing.
qint64 SqliteDatabase::copyReadableRows(SqliteDatabase& source, const QString& table)
{
    QStringList columns;
    try {
        const QStringList theirs = source.columnNames(table);
        for (const QString& column : columnNames(table)) {
            if (theirs.contains(column)) {
                columns << quotedName(column);
            }
        }
    } catch (const SqliteError&) {
        return 0; // the source's schema cannot be read
    }
    if (columns.isEmpty()) {
        return 0;
    }
    const QString list = columns.join(QLatin1Char(','));
    // OR IGNORE skips a row that breaks a uniqueness rule, such as one already there;
    // sqlite3_changes() then adds 0.
    const QByteArray insertSql =
        QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
            .arg(quotedName(table), list,
                 QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')))
            .toUtf8();
    sqlite3_stmt* prepared = nullptr;
    if (const int result = sqlite3_prepare_v2(handle_, insertSql.constData(), -1, &prepared, nullptr);
        result != SQLITE_OK) {
        fail(result);
    }
    OwnedStatement insert(prepared);
    qint64 copied = 0;
    auto write = [&](const std::vector<OwnedValue>& values) {
        sqlite3_reset(insert.get());
        for (int i = 0; i < int(values.size()); ++i) {
            const auto& value = values[size_t(i)];
            value ? sqlite3_bind_value(insert.get(), i + 1, value.get())
                  : sqlite3_bind_null(insert.get(), i + 1);
        }
        if (const int result = sqlite3_step(insert.get()); result != SQLITE_DONE) {
            fail(result);
        }
        copied += sqlite3_changes(handle_);
    };

    // Reads rows after `after` in one direction until the end or the first failure.
    auto scan = [&](const char* order, qint64 after,
                    const std::function<void(qint64, std::vector<OwnedValue>)>& take) {
        const QByteArray selectSql =
            QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid > ?1 ORDER BY rowid %3")
                .arg(list, quotedName(table), QLatin1String(order))
                .toUtf8();
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(source.handle_, selectSql.constData(), -1, &select, nullptr) != SQLITE_OK) {
            sqlite3_finalize(select);
            return false;
        }
        OwnedStatement rows(select);
        sqlite3_bind_int64(select, 1, after);
        int result = SQLITE_ROW;
        while ((result = sqlite3_step(select)) == SQLITE_ROW) {
            std::vector<OwnedValue> values;
            values.reserve(size_t(columns.size()));
            for (int i = 0; i < columns.size(); ++i) {
                // A column value does not outlast the next step, so a copy is kept, with its
                // stored type. Column 0 is the rowid, hence i + 1.
                values.emplace_back(sqlite3_value_dup(sqlite3_column_value(select, i + 1)));
            }
            take(sqlite3_column_int64(select, 0), std::move(values));
        }
        return result == SQLITE_DONE;
    };

    qint64 last = std::numeric_limits<qint64>::min();
    const bool complete = scan("ASC", last, [&](qint64 rowid, std::vector<OwnedValue> values) {
        write(values);
        last = rowid;
    });
    if (!complete) {
        // Read backwards but written in ascending order, so that newly assigned rowids follow the
        // old order; this holds the whole tail in memory.
        std::vector<std::vector<OwnedValue>> tail;
        scan("DESC", last,
             [&](qint64, std::vector<OwnedValue> values) { tail.push_back(std::move(values)); });
        for (auto it = tail.rbegin(); it != tail.rend(); ++it) {
            write(*it);
        }
    }
    return copied;
}

qint64 SqliteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(handle_);
}

int SqliteDatabase::changes() const
{
    return sqlite3_changes(handle_);
}

void SqliteDatabase::releaseCachedPages()
{
    sqlite3_db_release_memory(handle_);
}

void SqliteDatabase::rollback() noexcept
{
    // Some errors make SQLite roll back by itself, and a ROLLBACK without a transaction would
    // fail. The result is ignored, so nothing is thrown.
    if (!sqlite3_get_autocommit(handle_)) {
        sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

} // namespace vellomark
