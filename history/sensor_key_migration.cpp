/*
 * Moves a sensor's row from its former key to its present one, then its alarms, with two
 * statements prepared once and reused. The row update makes the decision in its WHERE clause, and
 * the alarms follow only if it changed a row.
 */
#include "history/sensor_key_migration.h"

SensorKeyMigration::SensorKeyMigration(sqlite3* db) : db_(db) {
    renameSensor_ =
        Prepare(db, "UPDATE sensors SET key = ?2 WHERE key = ?1 AND kind = ?3 AND rom = ?4 "
                    "AND NOT EXISTS (SELECT 1 FROM sensors WHERE key = ?2)");
    renameAlarms_ = Prepare(db, "UPDATE alarms SET sensor_key = ?2 WHERE sensor_key = ?1");
}

bool SensorKeyMigration::AdoptFormerKey(const Reading& reading, bool* renamed, std::string* error) {
    *renamed = false;
    if (reading.formerKey.empty() || reading.formerKey == reading.sensorKey) {
        return true;
    }
    sqlite3_stmt* sensor = renameSensor_.get();
    // SQLite refuses to bind to a statement that was stepped and not reset, and the last call left
    // it stepped.
    sqlite3_reset(sensor);
    sqlite3_bind_text(sensor, 1, reading.formerKey.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(sensor, 2, reading.sensorKey.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(sensor, 3, ReadingKindName(reading.kind), -1, SQLITE_STATIC);
    sqlite3_bind_text(sensor, 4, reading.rom.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(sensor) != SQLITE_DONE) {
        *error = sqlite3_errmsg(db_);
        return false;
    }
    // Not an error: the former key has no row of this kind and rom, or the new key already has
    // one.
    if (sqlite3_changes(db_) == 0) {
        return true;
    }
    sqlite3_stmt* alarms = renameAlarms_.get();
    sqlite3_reset(alarms);
    sqlite3_bind_text(alarms, 1, reading.formerKey.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(alarms, 2, reading.sensorKey.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(alarms) != SQLITE_DONE) {
        *error = sqlite3_errmsg(db_);
        // The sensor row is already renamed here, so the caller must roll its transaction back.
        return false;
    }
    *renamed = true;
    return true;
}
