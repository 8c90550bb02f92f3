// Moving a sensor's history from its former, place-based key to its key (readings/sensor_key.h).
// The first time the program sees a sensor that has no row under its key, the row of its former
// key (same kind, same device) is renamed, with its alarms: every reading stays, now under the
// new key. A former key whose row is already taken, or that belongs to another kind of sensor, is
// left alone.
#pragma once

#include "history/sqlite_handle.h"
#include "readings/reading.h"

#include <string>

class SensorKeyMigration {
  public:
    explicit SensorKeyMigration(sqlite3* db);
    bool Prepared() const { return renameSensor_ && renameAlarms_; }

    // Renames `reading.formerKey`'s sensor to `reading.sensorKey` when it should (see above), in
    // the caller's transaction. False only when SQLite fails (`error` says why); `renamed` tells
    // whether anything moved.
    bool AdoptFormerKey(const Reading& reading, bool* renamed, std::string* error);

  private:
    sqlite3* db_;
    SqliteStatement renameSensor_, renameAlarms_;
};
