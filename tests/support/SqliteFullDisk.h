#pragma once

namespace vellomark::test {

// While it lives, every SQLite connection opened in this process goes through a file
// layer that can act as a full disk: with setFull(true), writes to database and journal
// files fail with SQLITE_FULL while reads go on as before. Only one may exist at a time.
class SqliteFullDisk {
public:
    SqliteFullDisk();
    ~SqliteFullDisk();
    SqliteFullDisk(const SqliteFullDisk&) = delete;
    SqliteFullDisk& operator=(const SqliteFullDisk&) = delete;

    void setFull(bool full);
};

} // namespace vellomark::test
