/*
 * Moves one sensor's readings and alarm events from an old key to a new one inside a single SQLite
 * transaction, so the file ends up with the whole move or none of it. The file is opened and its
 * schema checked first, then the write lock is taken, both keys are looked up and the request is
 * judged before anything is changed. If the new key has a row, the old readings are pointed at it
 * and the old row is deleted; otherwise the old row is renamed. Refusals, failures and dry runs
 * after BEGIN end in ROLLBACK.
 */
#include "history/sensor_replace.h"

#include "history/history_schema.h"
#include "history/sqlite_handle.h"
#include "readings/reading.h"

#include <optional>
#include <vector>

namespace {

// As long as the store waits for another process at its start and stop.
constexpr int kReplaceBusyMs = 3000;

struct Row {
    std::int64_t id = 0;
    std::string kind;
    std::int64_t readings = 0;
};

// Empty both when the key has no row and when the query cannot be prepared. The count is a
// subquery, so a sensor without readings still gives a row, with 0.
std::optional<Row> FindRow(sqlite3* db, const std::string& key) {
    SqliteStatement find = Prepare(db, "SELECT id, kind, (SELECT count(*) FROM readings "
                                       "WHERE sensor = sensors.id) FROM sensors WHERE key = ?1");
    if (!find) {
        return std::nullopt;
    }
    sqlite3_bind_text(find.get(), 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(find.get()) != SQLITE_ROW) {
        return std::nullopt;
    }
    return Row{sqlite3_column_int64(find.get(), 0), ColumnText(find.get(), 1),
               sqlite3_column_int64(find.get(), 2)};
}

std::int64_t CountAlarmEvents(sqlite3* db, const std::string& key) {
    SqliteStatement count = Prepare(db, "SELECT count(*) FROM alarms WHERE sensor_key = ?1");
    sqlite3_bind_text(count.get(), 1, key.c_str(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(count.get()) == SQLITE_ROW ? sqlite3_column_int64(count.get(), 0) : 0;
}

// The kind a key reads: its third part (sensor_key.h), "on-list" the one with a dash.
std::string KindOfKey(const std::string& key) {
    const std::size_t first = key.find('-');
    // The npos test matters: npos + 1 wraps to 0, which would restart the search at the beginning
    // of the key.
    const std::size_t second = first == std::string::npos ? first : key.find('-', first + 1);
    if (second == std::string::npos) {
        return {};
    }
    const std::string rest = key.substr(second + 1);
    // Tested before the cut at the next dash, which would shorten "on-list" to "on". In
    // "c1-rom7-on-list" the dashes are at 2 and 7, so `rest` is "on-list".
    if (rest.rfind("on-list", 0) == 0) {
        return "on-list";
    }
    std::string kind = rest.substr(0, rest.find('-'));
    ReadingKind known;
    return ReadingKindFromName(kind, &known) ? kind : std::string();
}

// Runs `sql` with the two keys or ids bound as ?1 and ?2.
bool Run(sqlite3* db, const char* sql, const std::string& a, const std::string& b,
         std::string* error) {
    SqliteStatement statement = Prepare(db, sql);
    if (!statement) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    // Ids arrive as decimal text too, so matching them relies on SQLite converting the text to the
    // integer type of the column.
    sqlite3_bind_text(statement.get(), 1, a.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement.get(), 2, b.c_str(), -1, SQLITE_TRANSIENT);
    return StepOnce(db, statement.get(), error);
}

// Builds results for both outcomes, Refused (the request does not fit the data) and Failed (the
// file could not be used); the counts keep their defaults.
SensorReplaceResult Refuse(SensorReplaceResult::Outcome outcome, std::string why) {
    SensorReplaceResult result;
    result.outcome = outcome;
    result.why = std::move(why);
    return result;
}

} // namespace

SensorReplaceResult ReplaceSensorHistory(const std::string& path, const std::string& oldKey,
                                         const std::string& newKey, bool merge, bool dryRun) {
    using R = SensorReplaceResult;
    if (oldKey == newKey) {
        return Refuse(R::Refused, "the old and the new key are the same");
    }
    sqlite3* raw = nullptr;
    // Without SQLITE_OPEN_CREATE a mistyped path is an error and leaves no new file behind.
    const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // Owned before the result is checked, because SQLite usually hands out a handle even when the
    // open fails, and it must still be closed.
    SqliteDb db(raw);
    if (opened != SQLITE_OK) {
        return Refuse(R::Failed, "history file '" + path + "' cannot be opened: " +
                                     (raw != nullptr ? sqlite3_errmsg(raw) : "no memory"));
    }
    sqlite3_busy_timeout(db.get(), kReplaceBusyMs);
    std::string why;
    long long version = 0;
    if (CheckHistorySchema(db.get(), &why, &version) != SchemaCheck::Ready) {
        return Refuse(R::Failed, "history file '" + path + "' refused: " + why);
    }
    if (version != kHistorySchemaVersion) {
        return Refuse(R::Failed, "history file '" + path +
                                     "' has an older layout: start tressel-sensor on it once");
    }
    // IMMEDIATE: the write lock is taken before anything is read, so what is counted is what
    // is moved, and a running monitor's pass waits (and is written with its next) meanwhile.
    if (!ExecuteWhenFree(db.get(), "BEGIN IMMEDIATE", kReplaceBusyMs, &why)) {
        return Refuse(R::Failed, "history file '" + path + "' cannot be written: " + why);
    }
    auto rollback = [&](R::Outcome outcome, std::string text) {
        Execute(db.get(), "ROLLBACK", nullptr);
        return Refuse(outcome, std::move(text));
    };
    const std::optional<Row> from = FindRow(db.get(), oldKey);
    if (!from || from->readings == 0) {
        return rollback(R::Refused, "no history kept for " + oldKey);
    }
    const std::optional<Row> to = FindRow(db.get(), newKey);
    // An existing row's kind wins over what the key's text says. An unreadable key gives an empty
    // kind.
    const std::string newKind = to ? to->kind : KindOfKey(newKey);
    if (newKind != from->kind) {
        return rollback(R::Refused, oldKey + " reads " + from->kind + ", " + newKey + " reads " +
                                        (newKind.empty() ? "nothing known" : newKind));
    }
    // A row at the new key with no readings needs no merge flag.
    if (to && to->readings > 0 && !merge) {
        return rollback(R::Refused, newKey + " already has history (" +
                                        std::to_string(to->readings) +
                                        " readings): --merge keeps both");
    }
    R result;
    result.outcome = R::Done;
    result.readingsMoved = from->readings;
    result.alarmEventsMoved = CountAlarmEvents(db.get(), oldKey);
    result.readingsAtNewKey = to ? to->readings : 0;
    // Placed after every refusal, so a dry run reports the same refusals and counts as a real one.
    if (dryRun) {
        Execute(db.get(), "ROLLBACK", nullptr);
        return result;
    }
    const std::string fromId = std::to_string(from->id);
    bool moved = true;
    if (to) {
        // Into the new key's row, which a running monitor already writes by its id.
        const std::string toId = std::to_string(to->id);
        moved =
            Run(db.get(), "UPDATE readings SET sensor = ?2 WHERE sensor = ?1", fromId, toId,
                &why) &&
            Run(db.get(), "DELETE FROM sensors WHERE id = ?1 AND key = ?2", fromId, oldKey, &why);
    } else {
        // The row takes the new key and the new device's cluster and ROM (the key's first parts).
        const std::size_t first = newKey.find('-');
        // For "c1-rom7-on-list", `first` is 2 and `second` is 7: the cluster is "c1" and the ROM
        // is the 7 - 2 - 1 = 4 characters "rom7".
        const std::size_t second = newKey.find('-', first + 1);
        // The key changes first, so the next two updates find the row by the new key. Its id
        // stays, and the readings follow without being touched.
        moved = Run(db.get(), "UPDATE sensors SET key = ?2 WHERE key = ?1", oldKey, newKey, &why) &&
                Run(db.get(), "UPDATE sensors SET cluster_id = ?2 WHERE key = ?1", newKey,
                    newKey.substr(0, first), &why) &&
                Run(db.get(), "UPDATE sensors SET rom = ?2 WHERE key = ?1", newKey,
                    newKey.substr(first + 1, second - first - 1), &why);
    }
    // Alarms refer to the sensor by key, not by row id, so both branches need this update. The &&
    // chain reaches COMMIT only if each step succeeded, and `why` keeps the failing step's text.
    moved = moved &&
            Run(db.get(), "UPDATE alarms SET sensor_key = ?2 WHERE sensor_key = ?1", oldKey, newKey,
                &why) &&
            Execute(db.get(), "COMMIT", &why);
    if (!moved) {
        return rollback(R::Failed, "history file '" + path + "' not changed: " + why);
    }
    return result;
}
