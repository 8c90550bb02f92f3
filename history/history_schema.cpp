#include "history/history_schema.h"

#include "history/sqlite_handle.h"

#include <cstdio>

namespace {

// Migration k takes a file from user_version k to k + 1. A new file runs them all.
const char* const kMigrations[] = {
    // 0 -> 1: the first layout.
    "CREATE TABLE sensors ("
    "  id INTEGER PRIMARY KEY,"
    "  key TEXT NOT NULL UNIQUE,"
    "  kind TEXT NOT NULL,"
    "  description TEXT NOT NULL,"
    "  cluster_id TEXT NOT NULL,"
    "  rom TEXT NOT NULL,"
    "  value_name TEXT,"
    "  unit TEXT);"
    "CREATE TABLE readings ("
    "  id INTEGER PRIMARY KEY,"
    "  sensor INTEGER NOT NULL REFERENCES sensors(id),"
    "  time_ms INTEGER NOT NULL,"
    "  cluster_rev INTEGER NOT NULL,"
    "  status INTEGER NOT NULL,"
    "  value REAL,"
    "  detail TEXT,"
    "  reason TEXT);"
    "CREATE INDEX readings_by_sensor ON readings(sensor, time_ms);"
    "CREATE INDEX readings_by_time ON readings(time_ms);",
    // 1 -> 2: alarms raised and cleared, beside the readings.
    "CREATE TABLE alarms ("
    "  id INTEGER PRIMARY KEY,"
    "  sensor_key TEXT NOT NULL,"
    "  time_ms INTEGER NOT NULL,"
    "  condition TEXT NOT NULL,"
    "  raised INTEGER NOT NULL,"
    "  alarm_limit REAL NOT NULL,"
    "  value REAL NOT NULL);"
    "CREATE INDEX alarms_by_time ON alarms(time_ms);",
    // 2 -> 3: the marks that say when the whole file must be checked (store_sessions.h). IF NOT
    // EXISTS: a file taken back to an older version by hand may still hold them.
    "CREATE TABLE IF NOT EXISTS store_sessions ("
    "  id INTEGER PRIMARY KEY,"
    "  opened_ms INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS store_checks ("
    "  id INTEGER PRIMARY KEY CHECK (id = 1),"
    "  checked_ms INTEGER NOT NULL);",
    // 3 -> 4: what each publishing monitor has not yet had acknowledged by its broker.
    "CREATE TABLE IF NOT EXISTS delivery_pending ("
    "  publisher TEXT NOT NULL,"
    "  first_id INTEGER NOT NULL,"
    "  last_id INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS delivery_pending_by_publisher ON delivery_pending(publisher, "
    "first_id);",
    // 4 -> 5: why an alarm cleared when no reading cleared it ("monitor stopped"); NULL otherwise.
    "ALTER TABLE alarms ADD COLUMN reason TEXT;",
};
// A file's user_version is the index of the next migration to run, so a new one goes at the end
// and kHistorySchemaVersion rises with it.
static_assert(sizeof kMigrations / sizeof kMigrations[0] == kHistorySchemaVersion,
              "one migration per schema version");

// The low byte of an extended code is the primary one: SQLITE_CORRUPT_INDEX is 779, and 779 & 0xFF
// is 11, SQLITE_CORRUPT.
bool IsNotADatabase(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db) & 0xFF;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

struct FileState {
    long long applicationId = 0;
    long long version = 0;
    long long objects = 0;
};

SchemaCheck ReadState(sqlite3* db, FileState* state, std::string* why) {
    std::string error;
    if (!QueryInteger(db, "PRAGMA application_id", &state->applicationId, &error) ||
        !QueryInteger(db, "PRAGMA user_version", &state->version, &error) ||
        !QueryInteger(db, "SELECT count(*) FROM sqlite_schema", &state->objects, &error)) {
        *why = error;
        return IsNotADatabase(db) ? SchemaCheck::NotADatabase : SchemaCheck::Failed;
    }
    // Tables without an id or version belong to some other program: id 0, version 0 and 3 objects
    // is not empty and comes out Foreign.
    const bool empty = state->objects == 0 && state->applicationId == 0 && state->version == 0;
    if (!empty && state->applicationId != kHistoryApplicationId) {
        *why = "not a history file of this program";
        return SchemaCheck::Foreign;
    }
    if (state->version > kHistorySchemaVersion) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "written by a newer version (schema %lld, this reads %lld)", state->version,
                      kHistorySchemaVersion);
        *why = text;
        return SchemaCheck::Newer;
    }
    return SchemaCheck::Ready;
}

// The three values read in one snapshot: read one by one, a file that another process is creating
// at the same moment could look half made (tables but no application id).
SchemaCheck ReadStateAtOnce(sqlite3* db, FileState* state, std::string* why) {
    if (!Execute(db, "BEGIN", why)) {
        return SchemaCheck::Failed;
    }
    const SchemaCheck check = ReadState(db, state, why);
    // Ends the read whatever the check found, since SQLite allows no BEGIN inside an open
    // transaction and PrepareHistorySchema starts its own next.
    Execute(db, "COMMIT", nullptr);
    return check;
}

} // namespace

SchemaCheck CheckHistorySchema(sqlite3* db, std::string* why, long long* version) {
    FileState state;
    const SchemaCheck check = ReadStateAtOnce(db, &state, why);
    if (check == SchemaCheck::Ready && state.version == 0) {
        // Empty, or a first start that never finished: no tables to read.
        *why = "no history in it yet";
        return SchemaCheck::Foreign;
    }
    if (version != nullptr) {
        *version = state.version;
    }
    return check;
}

SchemaCheck PrepareHistorySchema(sqlite3* db, std::string* why, bool* wasEmpty) {
    FileState state;
    SchemaCheck check = ReadStateAtOnce(db, &state, why);
    *wasEmpty = state.version == 0;
    // A file already current leaves here without the write lock being asked for.
    if (check != SchemaCheck::Ready || state.version == kHistorySchemaVersion) {
        return check;
    }
    std::string error;
    // IMMEDIATE takes the write lock at once, so the second look and the migrations work on a
    // state no other connection can change.
    if (!Execute(db, "BEGIN IMMEDIATE", &error)) {
        *why = error;
        return SchemaCheck::Failed;
    }
    // Another process may have created or migrated the file since the look above: look again
    // now that no one else can write, and go on from what is there.
    check = ReadState(db, &state, why);
    if (check != SchemaCheck::Ready || state.version == kHistorySchemaVersion) {
        Execute(db, "ROLLBACK", nullptr);
        return check;
    }
    // Version 0 runs entries 0 and 1, version 1 only entry 1.
    for (long long v = state.version; v < kHistorySchemaVersion; ++v) {
        if (!Execute(db, kMigrations[v], &error)) {
            Execute(db, "ROLLBACK", nullptr);
            *why = "cannot bring the layout up to date: " + error;
            return SchemaCheck::Failed;
        }
    }
    char pragmas[128];
    // Both numbers live in the database header and are part of the transaction, so tables and
    // version appear together or not at all.
    std::snprintf(pragmas, sizeof pragmas, "PRAGMA application_id=%lld; PRAGMA user_version=%lld;",
                  kHistoryApplicationId, kHistorySchemaVersion);
    if (!Execute(db, pragmas, &error) || !Execute(db, "COMMIT", &error)) {
        // A COMMIT that fails as busy leaves the transaction open, hence the rollback.
        Execute(db, "ROLLBACK", nullptr);
        *why = error;
        return SchemaCheck::Failed;
    }
    return SchemaCheck::Ready;
}

// The argument 1 ends the check at its first finding; a sound file gives the single row "ok".
// Errors that point to damage count as Corrupt, others, such as a lock held elsewhere, as Failed.
SchemaCheck CheckHistoryIntegrity(sqlite3* db, std::string* why) {
    SqliteStatement check = Prepare(db, "PRAGMA integrity_check(1)");
    if (!check) {
        *why = sqlite3_errmsg(db);
        return IsNotADatabase(db) ? SchemaCheck::Corrupt : SchemaCheck::Failed;
    }
    const int step = sqlite3_step(check.get());
    if (step == SQLITE_ROW && ColumnText(check.get(), 0) == "ok") {
        return SchemaCheck::Ready;
    }
    if (step == SQLITE_ROW) {
        *why = "damaged (" + ColumnText(check.get(), 0) + ")";
        return SchemaCheck::Corrupt;
    }
    *why = sqlite3_errmsg(db);
    if (IsNotADatabase(db)) {
        *why = "damaged (" + *why + ")";
        return SchemaCheck::Corrupt;
    }
    return SchemaCheck::Failed;
}
