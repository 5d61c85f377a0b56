#include "Platform/SqliteDatabase.h"

#include <QFile>

#include <sqlite3.h>

namespace vellomark {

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
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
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
    if (sqlite3_column_type(statement_, column) != SQLITE_TEXT) {
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(statement_, column));
}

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

SqliteDatabase::SqliteDatabase(const QString& path)
{
    const QByteArray name =
        path == QLatin1String(":memory:") ? QByteArray(":memory:") : QFile::encodeName(path);
    const int result =
        sqlite3_open_v2(name.constData(), &handle_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        const std::string message = handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(result);
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
        throw SqliteError(result, message);
    }
    sqlite3_extended_result_codes(handle_, 1);
}

SqliteDatabase::~SqliteDatabase()
{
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

qint64 SqliteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(handle_);
}

int SqliteDatabase::changes() const
{
    return sqlite3_changes(handle_);
}

void SqliteDatabase::rollback() noexcept
{
    if (!sqlite3_get_autocommit(handle_)) {
        sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

} // namespace vellomark
