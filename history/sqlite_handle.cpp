/*
 * Turns SQLite failures into a null handle or false, reading the connection's message before a
 * later call can replace it. Prepared statements finalize themselves, so QueryInteger can return
 * early without cleanup; ExecuteWhenFree repeats Execute until it succeeds, fails for another
 * reason or runs out of time. WalSidecars works on the file system alone, comparing what lay
 * beside the store before and after an open.
 */
#include "history/sqlite_handle.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

SqliteStatement Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return SqliteStatement(statement);
}

bool Execute(sqlite3* db, const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        if (error != nullptr) {
            *error = message != nullptr ? message : sqlite3_errmsg(db);
        }
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool ExecuteWhenFree(sqlite3* db, const char* sql, int waitMs, std::string* error) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    auto pause = std::chrono::milliseconds(1);
    while (true) {
        if (Execute(db, sql, error)) {
            return true;
        }
        // The low byte is the primary code, so an extended one such as 517 (SQLITE_BUSY_SNAPSHOT)
        // still matches SQLITE_BUSY, 5.
        const int code = sqlite3_errcode(db) & 0xFF;
        // Gives up when the next pause would end past the deadline: with waitMs 10 the pauses are
        // 1, 2 and 4 ms, and the one of 8 ms is not begun.
        if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) ||
            std::chrono::steady_clock::now() + pause > deadline) {
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

bool QueryInteger(sqlite3* db, const char* sql, long long* value, std::string* error) {
    SqliteStatement statement = Prepare(db, sql);
    if (!statement) {
        if (error != nullptr) {
            *error = sqlite3_errmsg(db);
        }
        return false;
    }
    // No row is a success with 0, and a NULL also reads as 0; on failure value is left untouched.
    const int step = sqlite3_step(statement.get());
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        if (error != nullptr) {
            *error = sqlite3_errmsg(db);
        }
        return false;
    }
    *value = step == SQLITE_ROW ? sqlite3_column_int64(statement.get(), 0) : 0;
    return true;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

bool StepOnce(sqlite3* db, sqlite3_stmt* statement, std::string* error) {
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    if (!done && error != nullptr) {
        *error = sqlite3_errmsg(db);
    }
    // Comes after the message is copied; the bindings stay in place.
    sqlite3_reset(statement);
    return done;
}

namespace {
bool Exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}
} // namespace

WalSidecars::WalSidecars(std::string path)
    : path_(std::move(path)), walBefore_(Exists(path_ + "-wal")),
      shmBefore_(Exists(path_ + "-shm")) {}

void WalSidecars::RemoveNew() const {
    std::error_code ignored;
    // The log only when it is empty: one with frames is another connection's writes.
    if (!walBefore_ && std::filesystem::file_size(path_ + "-wal", ignored) == 0 && !ignored) {
        std::filesystem::remove(path_ + "-wal", ignored);
    }
    // Looks again after the removal above: a log still there may be in use, and its connection
    // needs this file.
    if (!shmBefore_ && !Exists(path_ + "-wal")) {
        std::filesystem::remove(path_ + "-shm", ignored);
    }
}
