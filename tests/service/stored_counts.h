// What a monitor printed and what its store holds, counted the same way by every test that
// compares the two.
#pragma once

#include "tests/service/service_process.h"

#include <sqlite3.h>

#include <cstddef>
#include <string>

// The rows of the store's readings table, read-only; -1 when the file cannot be read.
inline long long StoredReadings(const std::string& path) {
    sqlite3* db = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM readings", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// The reading lines of a headless run's stdout.
inline std::size_t ReadingLineCount(const std::string& out) {
    std::size_t lines = 0;
    for (const std::string& line : Lines(out)) {
        lines += line.empty() ? 0 : 1;
    }
    return lines;
}
