#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace vellomark {

// A failed SQLite call. `code` is SQLite's extended result code.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

class SqliteDatabase;

// One prepared statement, reused: bind values by 1-based index, step through the rows,
// read columns by 0-based index. Values are only ever bound, never spliced into SQL.
class SqliteStatement {
public:
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    // Clears earlier bindings and results, so the statement can run again.
    SqliteStatement& reset();
    SqliteStatement& bind(int index, const QString& text);
    SqliteStatement& bind(int index, const std::optional<QString>& text);
    SqliteStatement& bind(int index, qint64 number);
    SqliteStatement& bind(int index, const std::optional<qint64>& number);
    SqliteStatement& bindNull(int index);

    // Moves to the next row; false when there is none. Throws SqliteError.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    bool isNull(int column) const;
    // The text of a TEXT column; nothing for NULL or another type.
    std::optional<QString> text(int column) const;
    // The UTF-8 bytes of a TEXT column, valid until the next step or reset; nothing for
    // NULL or another type.
    std::optional<QByteArrayView> utf8(int column) const;
    // The value of an INTEGER column; nothing for NULL or another type.
    std::optional<qint64> integer(int column) const;

private:
    friend class SqliteDatabase;
    SqliteStatement(SqliteDatabase& database, sqlite3_stmt* statement);
    void check(int result) const;

    SqliteDatabase& database_;
    sqlite3_stmt* statement_;
};

// True for the result codes of a file that is damaged or is no database at all.
bool isCorruptionError(int code);

// One SQLite connection, used from one thread.
class SqliteDatabase {
public:
    enum class Access {
        ReadWrite, // creates the file when missing; opens read-only when it cannot be written
        ReadOnly,  // never writes to the file
    };

    // Opens the database file at `path`, or a private in-memory database for ":memory:".
    // A symbolic link at `path` itself is refused (SQLITE_CANTOPEN_SYMLINK); links in the
    // folders above it are followed. The connection must be used from one thread at a
    // time. Throws SqliteError.
    explicit SqliteDatabase(const QString& path, Access access = Access::ReadWrite);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs SQL text written in the program (schema, pragmas); never outside input.
    void execute(const char* sql);
    // The prepared statement for `sql`, made on first use and kept.
    SqliteStatement& statement(const char* sql);
    // The first column of the first row of `sql` (program text, such as
    // "PRAGMA user_version"), or 0 when it gives no integer.
    qint64 integerResult(const char* sql);
    qint64 lastInsertRowId() const;
    int changes() const;
    // Frees the pages this connection keeps cached that no statement is using; later reads
    // fetch them from the file again.
    void releaseCachedPages();
    // True when this connection cannot write (opened read-only, or the file is not
    // writable).
    bool isReadOnly() const;

    // Copies the rows of `table` that `source` can still read into the same table here,
    // in rowid order, with the columns both tables have (a row that clashes with a unique
    // row already here is skipped). A damaged part of the source ends the forward scan; the
    // rows after it are then read from the end backwards. `table` is a name written in
    // the program. Returns the number of rows copied; throws SqliteError when writing here
    // fails.
    qint64 copyReadableRows(SqliteDatabase& source, const QString& table);

    // Runs `work` inside BEGIN IMMEDIATE ... COMMIT; rolls back and rethrows when it throws
    // or the commit fails.
    template <typename Work> void transaction(Work&& work)
    {
        execute("BEGIN IMMEDIATE");
        try {
            work();
            execute("COMMIT");
        } catch (...) {
            rollback();
            throw;
        }
    }

    [[noreturn]] void fail(int result) const;

private:
    QStringList columnNames(const QString& table);
    void rollback() noexcept;

    sqlite3* handle_ = nullptr;
    std::map<const char*, std::unique_ptr<SqliteStatement>> statements_;
};

} // namespace vellomark
