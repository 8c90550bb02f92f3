// The history file's layout and how a file is recognised, checked and brought up to date.
//
// A history file is ours when its application_id is kHistoryApplicationId; its user_version is
// the schema version. Version 1:
//
//   sensors(id, key UNIQUE, kind, description, cluster_id, rom, value_name, unit)
//       one row per sensor key; value_name and unit are those of its first good reading
//   readings(id, sensor, time_ms, cluster_rev, status, value, detail, reason)
//       status 0 ok, 1 failed; value the primary value (NULL when failed); detail NULL when the
//       reading is the one value named and measured as its sensor says, else every value and
//       the ROMs (value_detail.h); reason the failure's text
//   indexes on readings(sensor, time_ms) and readings(time_ms)
// Version 2 adds:
//   alarms(id, sensor_key, time_ms, condition, raised, alarm_limit, value, reason)
//       one row per alarm raised (raised 1) or cleared (0); condition "low", "high" or "stale";
//       alarm_limit the limit crossed (stale: the timeout in seconds), value the value that did it
//       (stale: seconds since the last good reading)
// Version 3 adds:
//   store_sessions(id, opened_ms)
//       one row per monitor writing into the file, removed at its clean stop
//   store_checks(id 1, checked_ms)
//       when the whole file was last found sound (milliseconds since 1970, the system clock)
// Version 4 adds:
//   delivery_pending(publisher, first_id, last_id)
//       readings first_id..last_id written while `publisher` (a monitor publishing to a broker)
//       was on, not yet acknowledged by its broker (delivery_pending.h)
#pragma once

#include <sqlite3.h>

#include <string>

// "TRSH" in ASCII.
inline constexpr long long kHistoryApplicationId = 0x54525348;
inline constexpr long long kHistorySchemaVersion = 5;

enum class SchemaCheck { Ready, NotADatabase, Foreign, Newer, Corrupt, Failed };

// Looks at an open file and, when it is new (empty) or ours at an older version, creates or
// migrates its schema in one transaction (safe when another process does the same at the same
// time: the second finds the first's work and goes on from it). Reads only, and writes nothing,
// when the file is not ours or newer. `why` says what was wrong; `wasEmpty` whether the file held
// no history before. Reads only the file's header and schema, never the whole file: damage is
// found by CheckHistoryIntegrity.
SchemaCheck PrepareHistorySchema(sqlite3* db, std::string* why, bool* wasEmpty);

// Reads the whole file and checks every page, row and index (PRAGMA integrity_check): Ready when
// sound, Corrupt with the first finding in `why`. Seconds on a large file: never on the scan's
// thread.
SchemaCheck CheckHistoryIntegrity(sqlite3* db, std::string* why);

// The alarms table came with this version; a file of an older one has no alarms.
inline constexpr long long kFirstVersionWithAlarms = 2;

// Checks without changing anything (for the history tool): Ready when the file is ours at a
// version this program reads, that is any version from 1 up to kHistorySchemaVersion; an older
// file is read as it is, never migrated. `version`, when given, gets the file's version.
SchemaCheck CheckHistorySchema(sqlite3* db, std::string* why, long long* version = nullptr);
