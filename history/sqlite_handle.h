// Small owners for SQLite's connection and statements, so every path closes what it opened.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct SqliteFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

// Prepares `sql`; null on failure (sqlite3_errmsg says why).
SqliteStatement Prepare(sqlite3* db, const char* sql);
// Runs statements that return no rows; false on failure, with SQLite's message in `error`.
bool Execute(sqlite3* db, const char* sql, std::string* error);
// Execute, tried again while another connection holds a lock it needs, for up to `waitMs` in all.
// SQLite's busy timeout does not cover a statement that reads and then needs to write (switching
// the journal mode does): while another connection holds the write lock it is told "locked" at
// once, since waiting could deadlock.
bool ExecuteWhenFree(sqlite3* db, const char* sql, int waitMs, std::string* error);
// The first column of the first row of `sql` as an integer; false when it does not run.
bool QueryInteger(sqlite3* db, const char* sql, long long* value, std::string* error);
// Runs a statement that returns no rows and resets it at once, so it never holds a read snapshot
// (which would keep every later write of this connection from starting once another process has
// written). False on failure, with SQLite's message in `error`.
bool StepOnce(sqlite3* db, sqlite3_stmt* statement, std::string* error);
// Text of column `column` of the current row; empty for NULL.
std::string ColumnText(sqlite3_stmt* statement, int column);

// The log and shared-memory files SQLite makes beside a file in WAL mode when it is read. Noted
// before an open, so that a file refused after it is left as it was found: those this open made
// are removed once its connection is closed. (One another process made meanwhile is left.)
class WalSidecars {
  public:
    explicit WalSidecars(std::string path);
    // Removes the ones that were not there at construction.
    void RemoveNew() const;

  private:
    std::string path_;
    bool walBefore_;
    bool shmBefore_;
};
