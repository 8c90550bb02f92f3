/*
 * Saves readings and alarms in a small SQLite file when the store cannot take them, and hands them
 * back at a later start. WriteSpill uses the first folder that accepts a complete file; TakeSpills
 * searches all the folders, renames each match to claim it and then reads it. Both sides derive
 * the file name and the identity written inside from the store's path, so they must go through the
 * same StoreIdentity and SpillPrefix. Claimed files stay on disk until the caller, having
 * committed their readings, passes them to RemoveSpills.
 */
#include "history/held_spill.h"

#include "history/sqlite_handle.h"
#include "history/value_detail.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// The inserts leave seq out, so SQLite numbers the rows in insertion order and ReadFrom gets the
// original order back with ORDER BY seq.
constexpr const char* kSpillSchema =
    "CREATE TABLE spill_of (store TEXT NOT NULL);"
    "CREATE TABLE held_readings (seq INTEGER PRIMARY KEY, time_ms INTEGER, cluster_id TEXT, "
    "cluster_rev INTEGER, cluster_description TEXT, sensor_key TEXT, former_key TEXT, "
    "description TEXT, rom TEXT, kind TEXT, status INTEGER, detail TEXT, reason TEXT);"
    "CREATE TABLE held_alarms (seq INTEGER PRIMARY KEY, time_ms INTEGER, sensor_key TEXT, "
    "condition TEXT, raised INTEGER, alarm_limit REAL, value REAL);";

// The store's path as every monitor on it names it, whatever the working folder.
std::string StoreIdentity(const std::string& storePath) {
    std::error_code ignored;
    // Made absolute first, so that a relative path still gives a full one if resolving fails.
    // weakly_canonical also accepts a path whose last parts do not exist, which matters for a
    // store that was never created. The error_code overloads report failure without throwing.
    const std::filesystem::path absolute = std::filesystem::absolute(storePath, ignored);
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ignored);
    return (canonical.empty() ? absolute : canonical).string();
}

// FNV-1a: a short, stable name part; the spill's own table says which store it is for.
std::string SpillPrefix(const std::string& identity) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : identity) {
        hash = (hash ^ c) * 1099511628211ULL;
    }
    char text[40];
    // Padding to 16 digits gives every prefix the same length, 22 characters, so one store's
    // prefix can never be the beginning of another's.
    std::snprintf(text, sizeof text, "held-%016llx-", static_cast<unsigned long long>(hash));
    return text;
}

// A missing file is no error here, so this can be called whether or not a journal was left.
void RemoveFileAndJournal(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(path + "-journal", ignored);
}

bool WriteInto(sqlite3* db, const std::string& identity, const HeldReadings& held,
               std::string* error) {
    // Tables and rows share one transaction, so a spill is complete or holds nothing. On failure
    // the transaction is left open; WriteSpill closes the connection and deletes the file. The
    // inserts below can be prepared only once these tables exist.
    if (!Execute(db, "BEGIN", error) || !Execute(db, kSpillSchema, error)) {
        return false;
    }
    SqliteStatement store = Prepare(db, "INSERT INTO spill_of(store) VALUES(?1)");
    SqliteStatement reading = Prepare(
        db, "INSERT INTO held_readings(time_ms, cluster_id, cluster_rev, cluster_description, "
            "sensor_key, former_key, description, rom, kind, status, detail, reason) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    SqliteStatement alarm =
        Prepare(db, "INSERT INTO held_alarms(time_ms, sensor_key, condition, raised, "
                    "alarm_limit, value) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    if (!store || !reading || !alarm) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    sqlite3_bind_text(store.get(), 1, identity.c_str(), -1, SQLITE_TRANSIENT);
    if (!StepOnce(db, store.get(), error)) {
        return false;
    }
    for (const Reading& r : held.readings) {
        sqlite3_stmt* s = reading.get();
        // Bindings survive from one row to the next, and detail (11) is bound only for some
        // readings. Without this, a reading with no values would be stored with those of the one
        // before.
        sqlite3_clear_bindings(s);
        sqlite3_bind_int64(s, 1, r.timeMs);
        sqlite3_bind_text(s, 2, r.clusterId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 3, r.clusterRev);
        sqlite3_bind_text(s, 4, r.clusterDescription.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 5, r.sensorKey.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 6, r.formerKey.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 7, r.description.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 8, r.rom.c_str(), -1, SQLITE_TRANSIENT);
        // SQLITE_STATIC makes SQLite use the pointer without copying, so the name has to stay
        // valid until the step is done.
        sqlite3_bind_text(s, 9, ReadingKindName(r.kind), -1, SQLITE_STATIC);
        sqlite3_bind_int(s, 10, r.status == ReadingStatus::Ok ? 0 : 1);
        // A NULL detail stands for no values and no roms; ReadFrom then skips decoding.
        if (!r.values.empty() || !r.roms.empty()) {
            const std::string detail = EncodeValueDetail(r.values, r.roms);
            sqlite3_bind_text(s, 11, detail.c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_bind_text(s, 12, r.reason.c_str(), -1, SQLITE_TRANSIENT);
        if (!StepOnce(db, s, error)) {
            return false;
        }
    }
    for (const AlarmEvent& event : held.alarms) {
        sqlite3_stmt* s = alarm.get();
        sqlite3_bind_int64(s, 1, event.timeMs);
        sqlite3_bind_text(s, 2, event.sensorKey.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, AlarmConditionName(event.condition), -1, SQLITE_STATIC);
        sqlite3_bind_int(s, 4, event.raised ? 1 : 0);
        sqlite3_bind_double(s, 5, event.limit);
        sqlite3_bind_double(s, 6, event.value);
        if (!StepOnce(db, s, error)) {
            return false;
        }
    }
    // The spill counts as written only when this succeeds: a full disk may show up as late as the
    // commit.
    return Execute(db, "COMMIT", error);
}

// Any name other than low or high reads as Stale, so a new condition needs its own case here.
AlarmCondition ConditionFromName(const std::string& name) {
    return name == "low"    ? AlarmCondition::Low
           : name == "high" ? AlarmCondition::High
                            : AlarmCondition::Stale;
}

// Reads one spill into `held`; false with `error` when it is not a spill of `identity`.
bool ReadFrom(const std::string& path, const std::string& identity, HeldReadings* held,
              std::size_t* count, std::string* error) {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    SqliteDb db(raw);
    if (opened != SQLITE_OK) {
        *error = raw != nullptr ? sqlite3_errmsg(raw) : "cannot be opened";
        return false;
    }
    sqlite3* d = db.get();
    SqliteStatement store = Prepare(d, "SELECT store FROM spill_of");
    SqliteStatement readings = Prepare(
        d, "SELECT time_ms, cluster_id, cluster_rev, cluster_description, sensor_key, former_key, "
           "description, rom, kind, status, detail, reason FROM held_readings ORDER BY seq");
    SqliteStatement alarms = Prepare(d, "SELECT time_ms, sensor_key, condition, raised, "
                                        "alarm_limit, value FROM held_alarms ORDER BY seq");
    // Preparing fails when a table or column is missing or the file is no database, so this
    // doubles as the format check.
    if (!store || !readings || !alarms) {
        *error = std::string("not a file of held readings (") + sqlite3_errmsg(d) + ")";
        return false;
    }
    // The file name holds only a hash, which two paths could share; the full path stored inside
    // decides.
    if (sqlite3_step(store.get()) != SQLITE_ROW || ColumnText(store.get(), 0) != identity) {
        *error = "held for another history file";
        return false;
    }
    // Gathered apart and added to the caller's readings only at the very end: a spill that proves
    // damaged halfway adds nothing, so taking it again later cannot duplicate its first rows.
    HeldReadings read;
    int step = SQLITE_ROW;
    sqlite3_stmt* s = readings.get();
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
        Reading r;
        r.timeMs = sqlite3_column_int64(s, 0);
        r.clusterId = ColumnText(s, 1);
        r.clusterRev = sqlite3_column_int(s, 2);
        r.clusterDescription = ColumnText(s, 3);
        r.sensorKey = ColumnText(s, 4);
        r.formerKey = ColumnText(s, 5);
        r.description = ColumnText(s, 6);
        r.rom = ColumnText(s, 7);
        if (!ReadingKindFromName(ColumnText(s, 8), &r.kind)) {
            *error = "a held reading of an unknown kind";
            return false;
        }
        r.status = sqlite3_column_int(s, 9) == 0 ? ReadingStatus::Ok : ReadingStatus::Failed;
        if (sqlite3_column_type(s, 10) != SQLITE_NULL &&
            !DecodeValueDetail(ColumnText(s, 10), &r.values, &r.roms)) {
            *error = "a held reading's values are damaged";
            return false;
        }
        r.reason = ColumnText(s, 11);
        read.readings.push_back(std::move(r));
    }
    if (step != SQLITE_DONE) {
        *error = sqlite3_errmsg(d);
        return false;
    }
    s = alarms.get();
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
        AlarmEvent event;
        event.timeMs = sqlite3_column_int64(s, 0);
        event.sensorKey = ColumnText(s, 1);
        event.condition = ConditionFromName(ColumnText(s, 2));
        event.raised = sqlite3_column_int(s, 3) != 0;
        event.limit = sqlite3_column_double(s, 4);
        event.value = sqlite3_column_double(s, 5);
        read.alarms.push_back(event);
    }
    if (step != SQLITE_DONE) {
        *error = sqlite3_errmsg(d);
        return false;
    }
    *count = read.readings.size();
    held->readings.insert(held->readings.end(), std::make_move_iterator(read.readings.begin()),
                          std::make_move_iterator(read.readings.end()));
    held->alarms.insert(held->alarms.end(), read.alarms.begin(), read.alarms.end());
    return true;
}

// A spill claimed by a process that is gone (it stopped before writing it): free to claim again.
bool ClaimedByTheGone(const std::string& name) {
    const std::size_t mark = name.rfind(".taken-");
    if (mark == std::string::npos) {
        return false;
    }
    // ".taken-" is 7 characters long, so "x.sqlite.taken-977" gives 977. Text without digits gives
    // 0, which is refused below, as kill treats 0 and negative numbers as process groups.
    const long pid = std::strtol(name.c_str() + mark + 7, nullptr, 10);
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone means it is
    // gone; EPERM means it runs under another user, and its claim stands.
    return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

std::vector<std::string> SpillFolders() {
    std::vector<std::string> folders;
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only absolute paths count. An unset, empty or relative XDG_STATE_HOME falls back to HOME, so
    // at most one state folder is listed, ahead of the runtime folder.
    if (state != nullptr && state[0] == '/') {
        folders.push_back(std::string(state) + "/tressel");
    } else if (home != nullptr && home[0] == '/') {
        folders.push_back(std::string(home) + "/.local/state/tressel");
    }
    if (runtime != nullptr && runtime[0] == '/') {
        folders.push_back(std::string(runtime) + "/tressel");
    }
    return folders;
}

// Pass `error` in empty, since each folder's failure is appended to it. It can hold the first
// folder's failure even when the second one took the spill, so go by the return value.
bool WriteSpill(const std::string& storePath, const HeldReadings& held, std::string* spillPath,
                std::string* error) {
    const std::string identity = StoreIdentity(storePath);
    const std::vector<std::string> folders = SpillFolders();
    if (folders.empty()) {
        *error = "no folder for them (neither XDG_STATE_HOME, HOME nor XDG_RUNTIME_DIR is set)";
        return false;
    }
    for (const std::string& folder : folders) {
        std::error_code ignored;
        // A failure here needs no check: opening the file in a missing folder fails next and
        // supplies the reason.
        std::filesystem::create_directories(folder, ignored);
        const std::string path = folder + "/" + SpillPrefix(identity) +
                                 std::to_string(static_cast<long>(getpid())) + ".sqlite";
        sqlite3* raw = nullptr;
        const int opened = sqlite3_open_v2(path.c_str(), &raw,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        SqliteDb db(raw);
        std::string why;
        if (opened == SQLITE_OK && WriteInto(db.get(), identity, held, &why)) {
            *spillPath = path;
            return true;
        }
        if (why.empty()) {
            // Read while db still owns the handle; after the reset below raw would dangle.
            why = raw != nullptr ? sqlite3_errmsg(raw) : "cannot be opened";
        }
        // Closed before the files are deleted, so that SQLite is finished with the spill and its
        // journal.
        db.reset();
        RemoveFileAndJournal(path); // nothing half-written, no empty file
        *error = (error->empty() ? "" : *error + "; ") + folder + ": " + why;
    }
    return false;
}

void TakeSpills(const std::string& storePath, HeldReadings* held,
                std::vector<ClaimedSpill>* claimed, std::vector<std::string>* problems) {
    const std::string identity = StoreIdentity(storePath);
    const std::string prefix = SpillPrefix(identity);
    const std::string mine = ".taken-" + std::to_string(static_cast<long>(getpid()));
    for (const std::string& folder : SpillFolders()) {
        std::error_code failed;
        std::vector<std::string> found;
        // A folder that does not exist sets `failed` and is passed over without a problem line.
        // Names are collected first and renamed afterwards, because renaming during the listing
        // could make entries appear twice or not at all.
        for (std::filesystem::directory_iterator it(folder, failed), end; !failed && it != end;
             it.increment(failed)) {
            const std::string name = it->path().filename().string();
            if (name.rfind(prefix, 0) != 0) {
                continue;
            }
            // The size test keeps the subtraction from wrapping. Journals and files claimed by
            // others do not end in ".sqlite"; of these, only a claim whose process is gone is
            // picked up.
            const bool spill = name.size() > 7 && name.compare(name.size() - 7, 7, ".sqlite") == 0;
            if (spill || ClaimedByTheGone(name)) {
                found.push_back(it->path().string());
            }
        }
        for (const std::string& path : found) {
            // Cuts off an earlier claim, so suffixes never pile up: "x.sqlite.taken-977" claimed
            // by process 1203 becomes "x.sqlite.taken-1203".
            const std::string base = path.substr(0, path.rfind(".sqlite") + 7);
            const std::string claim = base + mine;
            // Another start that renamed it first has it.
            if (std::rename(path.c_str(), claim.c_str()) != 0) {
                continue;
            }
            std::size_t count = 0;
            std::string why;
            // An unreadable spill keeps this process's claim and does not stop the others from
            // being taken. Once this process has ended, a later start can claim it and try again.
            if (!ReadFrom(claim, identity, held, &count, &why)) {
                problems->push_back("held readings in '" + claim + "' cannot be taken: " + why);
                continue;
            }
            // Listed only after a full read, so RemoveSpills is never handed a file whose readings
            // were not taken.
            claimed->push_back({claim, count});
        }
    }
}

// Call it only after the store's commit: until then the claimed files are the lasting copy, and a
// later start can still pick them up if this process dies.
void RemoveSpills(const std::vector<ClaimedSpill>& claimed) {
    for (const ClaimedSpill& spill : claimed) {
        RemoveFileAndJournal(spill.path);
    }
}
