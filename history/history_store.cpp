#include "history/history_store.h"

#include "history/history_schema.h"
#include "history/integrity_check_run.h"
#include "history/store_sessions.h"
#include "history/value_detail.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
// Start-up and a clean stop, not the scan, may wait this long for another process's write or
// its creation of the file.
constexpr int kStartStopBusyMs = 3000;
// Alarm events held at most while the store cannot be written.
constexpr std::size_t kHeldAlarmsLimit = 10000;

// One line whatever SQLite said (a damaged file's check lists its findings line by line).
std::string Refusal(const std::string& path, const std::string& why) {
    std::string line = why;
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return "history file '" + path + "' refused: " + line;
}

// A full disk as SQLite meets it: SQLITE_FULL writing pages, or an I/O error whose cause was
// ENOSPC (making the shared-memory file, growing the log).
bool DiskFull(sqlite3* db) {
    if (db == nullptr) {
        return false;
    }
    const int code = sqlite3_extended_errcode(db) & 0xFF;
    return code == SQLITE_FULL || ((code == SQLITE_IOERR || code == SQLITE_CANTOPEN) &&
                                   sqlite3_system_errno(db) == ENOSPC);
}

// SQLite's text, or "disk full" when that is the cause: its own words for it ("disk I/O error",
// "database or disk is full") leave the reader guessing.
std::string Cause(sqlite3* db, const std::string& message) {
    return DiskFull(db) ? "disk full" : message;
}

// A file this open made and could not fill: nothing is left behind.
void RemoveEmptyNewFile(const std::string& path) {
    std::error_code failed;
    if (std::filesystem::file_size(path, failed) != 0 || failed) {
        return;
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::error_code ignored;
        std::filesystem::remove(path + suffix, ignored);
    }
}

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The open of a file on a full disk is tried again after this, doubling up to the longest.
constexpr std::int64_t kFirstReopenMs = 1000;
constexpr std::int64_t kLongestReopenMs = 30000;

// The primary value's name as a reading of this kind would have it alone.
bool IsPlainValue(const Reading& reading, const std::string& valueName, const std::string& unit) {
    return reading.values.size() == 1 && reading.roms.empty() &&
           reading.values.front().name == valueName && reading.values.front().unit == unit;
}

} // namespace

std::unique_ptr<HistoryStore> HistoryStore::Open(const std::string& path, int keepDays,
                                                 std::string* error, int checkpointPages) {
    std::error_code ignored;
    const bool existed = std::filesystem::exists(path, ignored);
    bool diskFull = false;
    std::unique_ptr<HistoryStore> store =
        OpenFile(path, keepDays, error, checkpointPages, &diskFull);
    if (store) {
        store->TakeSpilled();
        return store;
    }
    if (!existed) {
        RemoveEmptyNewFile(path);
    }
    if (!diskFull) {
        return nullptr;
    }
    *error = "history file '" + path +
             "' cannot be opened: disk full; readings are held (at most " +
             std::to_string(kHeldReadingsLimit) + ") and it is opened when there is space";
    store.reset(new HistoryStore(path, keepDays, checkpointPages));
    store->nextOpenTick_ = SteadyMs() + kFirstReopenMs;
    store->openBackoffMs_ = kFirstReopenMs;
    return store;
}

std::unique_ptr<HistoryStore> HistoryStore::OpenFile(const std::string& path, int keepDays,
                                                     std::string* error, int checkpointPages,
                                                     bool* diskFull) {
    std::error_code ignored;
    const std::filesystem::path file(path);
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ignored);
    }
    if (std::filesystem::is_directory(file, ignored)) {
        *error = Refusal(path, "it is a folder");
        return nullptr;
    }
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    SqliteDb db(raw);
    auto refuse = [&](const std::string& why) {
        *diskFull = DiskFull(db.get());
        *error = Refusal(path, Cause(db.get(), why));
        return nullptr;
    };
    if (opened != SQLITE_OK) {
        return refuse(raw != nullptr ? sqlite3_errmsg(raw) : "cannot be opened");
    }
    // A file the running user may not write is opened read-only: refused before anything reads
    // it, so no -wal or -shm file is left beside it.
    if (sqlite3_db_readonly(db.get(), "main") == 1) {
        *error = Refusal(path, "it cannot be written (read-only); give the program's user write "
                               "access to it and its folder");
        return nullptr;
    }
    sqlite3_busy_timeout(db.get(), kStartStopBusyMs);
    std::string why;
    bool wasEmpty = false;
    if (PrepareHistorySchema(db.get(), &why, &wasEmpty) != SchemaCheck::Ready) {
        return refuse(why);
    }
    // Only now is the file known to be ours: WAL and its sync level change its header.
    // Another process may be creating or switching the file at this moment: wait for it as for
    // any other start-up lock.
    if (!ExecuteWhenFree(db.get(), "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;",
                         kStartStopBusyMs, &why)) {
        return refuse(why);
    }
    std::unique_ptr<HistoryStore> store(new HistoryStore(std::move(db), path, keepDays));
    if (!store->Prepared()) {
        *error = Refusal(path, store->prepareError_);
        return nullptr;
    }
    store->checkpointer_ = WalCheckpointer::Start(path, store->db_.get(), checkpointPages, &why);
    if (!store->checkpointer_) {
        *error = Refusal(path, why == "disk I/O error" ? "disk full or " + why : why);
        return nullptr;
    }
    store->checkpointPages_ = checkpointPages;
    // A file that held history already is checked whole before the first pass goes into it
    // when there is reason to doubt it (store_sessions.h); a new one has nothing to check.
    store->sessions_ = std::make_unique<StoreSessions>(path);
    store->wholeFileCheck_ = store->sessions_->Look(store->db_.get(), wasEmpty);
    store->recordCheck_ = store->wholeFileCheck_ == WholeFileCheck::NewFile;
    if (store->wholeFileCheck_ != WholeFileCheck::None &&
        store->wholeFileCheck_ != WholeFileCheck::NewFile) {
        store->check_ = std::make_unique<IntegrityCheckRun>(path);
    }
    sqlite3_busy_timeout(store->db_.get(), kPassBusyMs);
    return store;
}

HistoryStore::HistoryStore(SqliteDb db, std::string path, int keepDays)
    : db_(std::move(db)), path_(std::move(path)), keepDays_(keepDays) {
    sqlite3* d = db_.get();
    // The first statement that does not prepare says why (a renamed column); later ones would
    // overwrite SQLite's message.
    auto prepare = [&](const char* sql) {
        SqliteStatement statement = Prepare(d, sql);
        if (!statement && prepareError_.empty()) {
            prepareError_ =
                std::string("its layout is not this program's (") + sqlite3_errmsg(d) + ")";
        }
        return statement;
    };
    insertReading_ = prepare("INSERT INTO readings(sensor, time_ms, cluster_rev, status, "
                             "value, detail, reason) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insertSensor_ = prepare("INSERT INTO sensors(key, kind, description, cluster_id, rom) "
                            "VALUES(?1, ?2, ?3, ?4, ?5)");
    findSensor_ = prepare("SELECT id, description, value_name, unit FROM sensors WHERE key = ?1");
    updateDescription_ = prepare("UPDATE sensors SET description = ?2 WHERE id = ?1");
    setValueName_ = prepare("UPDATE sensors SET value_name = ?2, unit = ?3 WHERE id = ?1");
    deleteOld_ = prepare("DELETE FROM readings WHERE id IN (SELECT id FROM readings "
                         "WHERE time_ms < ?1 ORDER BY time_ms LIMIT ?2)");
    insertAlarm_ = prepare("INSERT INTO alarms(sensor_key, time_ms, condition, raised, "
                           "alarm_limit, value, reason) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    keyMigration_ = std::make_unique<SensorKeyMigration>(d);
    errorReport_ = [](const std::string& line) {
        std::fprintf(stderr, "tressel-sensor: %s\n", line.c_str());
    };
}

HistoryStore::HistoryStore(std::string path, int keepDays, int checkpointPages)
    : path_(std::move(path)), keepDays_(keepDays), checkpointPages_(checkpointPages) {
    errorReport_ = [](const std::string& line) {
        std::fprintf(stderr, "tressel-sensor: %s\n", line.c_str());
    };
}

HistoryStore::~HistoryStore() {
    if (db_) {
        sqlite3_busy_timeout(db_.get(), kStartStopBusyMs);
        if (!refused_ && (!pending_.empty() || !pendingAlarms_.empty()) && CheckedSound(true)) {
            WriteHeld(lastPassMs_);
        }
    }
    if (!refused_ && (!pending_.empty() || !pendingAlarms_.empty())) {
        SpillHeld();
    }
    // The clean stop: the next open of the file need not read it whole. (No marks when the
    // open itself was refused.)
    if (sessions_) {
        sessions_->Unmark(db_.get());
    }
}

bool HistoryStore::Prepared() {
    return insertReading_ && insertSensor_ && findSensor_ && updateDescription_ && setValueName_ &&
           deleteOld_ && insertAlarm_ && keyMigration_->Prepared();
}

bool HistoryStore::NoteDeliveriesFor(const std::string& output, const std::string& publisher) {
    deliveryKeys_[output] = publisher;
    if (!db_) {
        return true; // from the open on
    }
    auto writer = std::make_unique<DeliveryPendingWriter>(db_.get(), publisher);
    if (!writer->Prepared()) {
        return false;
    }
    deliveries_[output] = std::move(writer);
    return true;
}

void HistoryStore::PassEnded(const ReadingPass& pass) {
    // Into what is held: written at once below, or with a later pass when this one cannot be.
    VisitPass(
        pass, [this](const Reading& reading) { pending_.push_back(reading); },
        [this](const AlarmEvent& event) { pendingAlarms_.push_back(event); });
    NoteHeld();
    const std::int64_t timeMs = pass.endedMs;
    lastPassMs_ = timeMs;
    log_.Flush();
    if (refused_) {
        pending_.clear();
        pendingAlarms_.clear();
        NoteHeld();
        return;
    }
    // Held, not written: until the file can be opened, while the whole-file check runs, and
    // while the log is being truncated.
    if (!Reopened() || !CheckedSound(false) || checkpointer_->WritersAside()) {
        DropOverLimit();
        NoteHeld();
        return;
    }
    WriteHeld(timeMs);
    NoteHeld();
}

bool HistoryStore::WriteHeldNow() {
    if (!db_ || refused_) {
        return pending_.empty() && pendingAlarms_.empty();
    }
    if ((!pending_.empty() || !pendingAlarms_.empty()) && CheckedSound(true)) {
        sqlite3_busy_timeout(db_.get(), kStartStopBusyMs);
        WriteHeld(lastPassMs_);
        sqlite3_busy_timeout(db_.get(), kPassBusyMs);
        NoteHeld();
    }
    return pending_.empty() && pendingAlarms_.empty();
}

void HistoryStore::NoteHeld() {
    held_.store(pending_.size(), std::memory_order_relaxed);
}

bool HistoryStore::Reopened() {
    if (db_) {
        return true;
    }
    if (SteadyMs() < nextOpenTick_) {
        return false;
    }
    std::string error;
    bool diskFull = false;
    std::unique_ptr<HistoryStore> opened =
        OpenFile(path_, keepDays_, &error, checkpointPages_, &diskFull);
    if (!opened) {
        RemoveEmptyNewFile(path_);
        if (diskFull) {
            openBackoffMs_ = std::min(openBackoffMs_ * 2, kLongestReopenMs);
            nextOpenTick_ = SteadyMs() + openBackoffMs_;
            return false;
        }
        refused_ = true;
        lost_.fetch_add(static_cast<std::int64_t>(pending_.size()), std::memory_order_relaxed);
        pending_.clear();
        pendingAlarms_.clear();
        if (errorReport_) {
            errorReport_(error + "; scanning goes on without history");
        }
        return false;
    }
    TakeConnection(*opened);
    if (errorReport_) {
        errorReport_("history file '" + path_ + "' opened, there is space now; the " +
                     std::to_string(pending_.size()) + " readings held are written into it");
    }
    TakeSpilled();
    return true;
}

void HistoryStore::TakeConnection(HistoryStore& opened) {
    db_ = std::move(opened.db_);
    insertReading_ = std::move(opened.insertReading_);
    insertSensor_ = std::move(opened.insertSensor_);
    findSensor_ = std::move(opened.findSensor_);
    updateDescription_ = std::move(opened.updateDescription_);
    setValueName_ = std::move(opened.setValueName_);
    deleteOld_ = std::move(opened.deleteOld_);
    insertAlarm_ = std::move(opened.insertAlarm_);
    keyMigration_ = std::move(opened.keyMigration_);
    check_ = std::move(opened.check_);
    sessions_ = std::move(opened.sessions_);
    wholeFileCheck_ = opened.wholeFileCheck_;
    recordCheck_ = opened.recordCheck_;
    checkpointer_ = std::move(opened.checkpointer_);
    sensors_.clear();
    const std::map<std::string, std::string> keys = deliveryKeys_;
    for (const auto& [output, key] : keys) {
        NoteDeliveriesFor(output, key);
    }
}

void HistoryStore::TakeSpilled() {
    HeldReadings held;
    std::vector<std::string> problems;
    TakeSpills(path_, &held, &spills_, &problems);
    for (const std::string& problem : problems) {
        if (errorReport_) {
            errorReport_("history file '" + path_ + "': " + problem);
        }
    }
    spilledReadings_ = held.readings.size();
    pending_.insert(pending_.begin(), std::make_move_iterator(held.readings.begin()),
                    std::make_move_iterator(held.readings.end()));
    pendingAlarms_.insert(pendingAlarms_.begin(), held.alarms.begin(), held.alarms.end());
    NoteHeld();
}

void HistoryStore::SpillHeld() {
    HeldReadings held{std::move(pending_), std::move(pendingAlarms_)};
    pending_.clear();
    pendingAlarms_.clear();
    NoteHeld();
    const std::string what =
        std::to_string(held.readings.size()) + " readings" +
        (held.alarms.empty() ? std::string()
                             : " and " + std::to_string(held.alarms.size()) + " alarm events");
    std::string spill;
    std::string why;
    if (WriteSpill(path_, held, &spill, &why)) {
        RemoveSpills(spills_); // what they held is in the new one
        spills_.clear();
        if (errorReport_) {
            errorReport_("history file '" + path_ + "': " + what +
                         " could not be written into it at this stop; they are kept in '" + spill +
                         "' and written into it at the next start");
        }
        return;
    }
    lost_.fetch_add(static_cast<std::int64_t>(held.readings.size()), std::memory_order_relaxed);
    if (errorReport_) {
        errorReport_("history file '" + path_ + "': " + what +
                     " could not be written into it at this stop, nor kept elsewhere (" + why +
                     "); they are lost");
    }
}

// False while the whole-file check runs (or, with `wait`, after waiting for it) and once it has
// found the file damaged; then the store is refused in one line and writes nothing more.
bool HistoryStore::CheckedSound(bool wait) {
    if (refused_) {
        return false;
    }
    if (!check_) {
        return true;
    }
    if (wait) {
        check_->Wait();
    }
    if (!check_->Finished()) {
        return false;
    }
    std::string why;
    const bool sound = check_->Result(&why) == SchemaCheck::Ready;
    check_.reset();
    recordCheck_ = sound;
    if (!sound) {
        refused_ = true;
        pending_.clear();
        pendingAlarms_.clear();
        if (errorReport_) {
            errorReport_(Refusal(path_, why) + "; scanning goes on without history");
        }
    }
    return sound;
}

void HistoryStore::WriteHeld(std::int64_t timeMs) {
    std::string error;
    const bool marking = !sessions_->Marked();
    if (WritePass(timeMs, &error)) {
        recordCheck_ = recordCheck_ && !marking;
        ++passesWritten_;
        pending_.clear();
        pendingAlarms_.clear();
        if (!spills_.empty()) {
            RemoveSpills(spills_);
            spills_.clear();
            if (errorReport_) {
                errorReport_("history file '" + path_ + "': the " +
                             std::to_string(spilledReadings_) +
                             " readings an earlier stop could not write are written into it");
            }
        }
        return;
    }
    const int code = sqlite3_extended_errcode(db_.get()) & 0xFF;
    error = Cause(db_.get(), error);
    Execute(db_.get(), "ROLLBACK", nullptr);
    // A page found damaged while writing (a file not read whole at this start) refuses the
    // store as the whole-file check would: trying again would only meet it again.
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
        refused_ = true;
        pending_.clear();
        pendingAlarms_.clear();
        if (errorReport_) {
            errorReport_(Refusal(path_, "damaged (" + error + ")") +
                         "; scanning goes on without history");
        }
        return;
    }
    if (marking) {
        sessions_->MarkRolledBack();
    }
    writeErrors_.fetch_add(1, std::memory_order_relaxed);
    // The sensor rows of a rolled-back pass are gone too: find them afresh.
    sensors_.clear();
    log_.Say("write", "history file '" + path_ + "': a pass could not be written (" + error +
                          "); it is kept and written with the next, scanning goes on");
    DropOverLimit();
}

void HistoryStore::DropOverLimit() {
    std::size_t dropped = 0;
    if (pending_.size() > kHeldReadingsLimit) {
        dropped = pending_.size() - kHeldReadingsLimit;
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(dropped));
    }
    if (pendingAlarms_.size() > kHeldAlarmsLimit) {
        pendingAlarms_.erase(pendingAlarms_.begin(),
                             pendingAlarms_.end() - static_cast<std::ptrdiff_t>(kHeldAlarmsLimit));
    }
    lost_.fetch_add(static_cast<std::int64_t>(dropped), std::memory_order_relaxed);
    if (dropped > 0) {
        log_.Say("dropped", "history file '" + path_ + "': the store could not be written for " +
                                std::to_string(kHeldReadingsLimit) +
                                " readings; the oldest held ones are dropped as new ones come");
    }
}

void HistoryStore::AlarmChanged(const AlarmEvent& event) {
    pendingAlarms_.push_back(event);
}

bool HistoryStore::WritePass(std::int64_t timeMs, std::string* error) {
    if (!Execute(db_.get(), "BEGIN IMMEDIATE", error)) {
        return false;
    }
    // Another process changed the file since this monitor's last pass (another monitor's pass,
    // or a sensor moved to a new key by `tressel-history replace`): the sensor ids known may
    // now name another sensor's row or none, so they are looked up afresh.
    long long dataVersion = 0;
    if (!QueryInteger(db_.get(), "PRAGMA data_version", &dataVersion, error)) {
        return false;
    }
    if (dataVersion != dataVersion_) {
        sensors_.clear();
        dataVersion_ = dataVersion;
    }
    // The first write of this monitor says it has the file open, with the check it made.
    if (!sessions_->Marked() && !sessions_->Mark(db_.get(), recordCheck_, error)) {
        return false;
    }
    std::int64_t firstId = 0;
    for (const Reading& reading : pending_) {
        if (!WriteReading(reading, error)) {
            return false;
        }
        if (firstId == 0) {
            firstId = sqlite3_last_insert_rowid(db_.get());
        }
    }
    if (firstId != 0) {
        const std::int64_t lastId = sqlite3_last_insert_rowid(db_.get());
        for (const auto& [output, writer] : deliveries_) {
            if (!writer->Note(firstId, lastId, error)) {
                return false;
            }
        }
    }
    for (const AlarmEvent& event : pendingAlarms_) {
        if (!WriteAlarm(event, error)) {
            return false;
        }
    }
    sqlite3_stmt* del = deleteOld_.get();
    sqlite3_reset(del);
    sqlite3_bind_int64(del, 1, timeMs - static_cast<std::int64_t>(keepDays_) * kDayMs);
    sqlite3_bind_int(del, 2, kRetentionBatch);
    if (!StepOnce(db_.get(), del, error)) {
        return false;
    }
    return Execute(db_.get(), "COMMIT", error);
}

HistoryStore::SensorRow* HistoryStore::FindOrAddSensor(const Reading& reading, std::string* error) {
    auto known = sensors_.find(reading.sensorKey);
    if (known != sensors_.end()) {
        return &known->second;
    }
    SensorRow row;
    sqlite3_stmt* find = findSensor_.get();
    sqlite3_reset(find);
    sqlite3_bind_text(find, 1, reading.sensorKey.c_str(), -1, SQLITE_TRANSIENT);
    int step = sqlite3_step(find);
    bool renamed = false;
    if (step == SQLITE_DONE) {
        if (!keyMigration_->AdoptFormerKey(reading, &renamed, error)) {
            return nullptr;
        }
    }
    if (renamed) {
        sqlite3_reset(find);
        step = sqlite3_step(find);
    }
    if (step == SQLITE_ROW) {
        row.id = sqlite3_column_int64(find, 0);
        row.description = ColumnText(find, 1);
        row.hasValueName = sqlite3_column_type(find, 2) != SQLITE_NULL;
        row.valueName = ColumnText(find, 2);
        row.unit = ColumnText(find, 3);
    } else if (step != SQLITE_DONE) {
        *error = sqlite3_errmsg(db_.get());
    }
    // A statement left on a row holds its read snapshot, and with it every later BEGIN IMMEDIATE
    // fails once another process has written.
    sqlite3_reset(find);
    if (step == SQLITE_DONE) {
        sqlite3_stmt* insert = insertSensor_.get();
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, reading.sensorKey.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, ReadingKindName(reading.kind), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, reading.description.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, reading.clusterId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, reading.rom.c_str(), -1, SQLITE_TRANSIENT);
        if (!StepOnce(db_.get(), insert, error)) {
            return nullptr;
        }
        row.id = sqlite3_last_insert_rowid(db_.get());
        row.description = reading.description;
    } else if (step != SQLITE_ROW) {
        return nullptr;
    }
    return &sensors_.emplace(reading.sensorKey, row).first->second;
}

bool HistoryStore::WriteReading(const Reading& reading, std::string* error) {
    SensorRow* sensor = FindOrAddSensor(reading, error);
    if (sensor == nullptr) {
        return false;
    }
    sqlite3* d = db_.get();
    if (sensor->description != reading.description) {
        sqlite3_stmt* update = updateDescription_.get();
        sqlite3_reset(update);
        sqlite3_bind_int64(update, 1, sensor->id);
        sqlite3_bind_text(update, 2, reading.description.c_str(), -1, SQLITE_TRANSIENT);
        if (!StepOnce(d, update, error)) {
            return false;
        }
        sensor->description = reading.description;
    }
    const bool ok = reading.status == ReadingStatus::Ok && !reading.values.empty();
    // The sensor's value name and unit come from its first good reading; failed ones before it
    // carry no values, so nothing already stored depends on them.
    if (ok && !sensor->hasValueName) {
        sqlite3_stmt* set = setValueName_.get();
        sqlite3_reset(set);
        sqlite3_bind_int64(set, 1, sensor->id);
        sqlite3_bind_text(set, 2, reading.values.front().name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(set, 3, reading.values.front().unit.c_str(), -1, SQLITE_TRANSIENT);
        if (!StepOnce(d, set, error)) {
            return false;
        }
        sensor->hasValueName = true;
        sensor->valueName = reading.values.front().name;
        sensor->unit = reading.values.front().unit;
    }
    sqlite3_stmt* insert = insertReading_.get();
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    sqlite3_bind_int64(insert, 1, sensor->id);
    sqlite3_bind_int64(insert, 2, reading.timeMs);
    sqlite3_bind_int(insert, 3, reading.clusterRev);
    sqlite3_bind_int(insert, 4, reading.status == ReadingStatus::Ok ? 0 : 1);
    if (ok) {
        sqlite3_bind_double(insert, 5, reading.values.front().value);
    }
    if (ok && !IsPlainValue(reading, sensor->valueName, sensor->unit)) {
        const std::string detail = EncodeValueDetail(reading.values, reading.roms);
        sqlite3_bind_text(insert, 6, detail.c_str(), -1, SQLITE_TRANSIENT);
    }
    if (reading.status == ReadingStatus::Failed) {
        sqlite3_bind_text(insert, 7, reading.reason.c_str(), -1, SQLITE_TRANSIENT);
    }
    if (!StepOnce(d, insert, error)) {
        return false;
    }
    return true;
}

bool HistoryStore::WriteAlarm(const AlarmEvent& event, std::string* error) {
    sqlite3_stmt* insert = insertAlarm_.get();
    sqlite3_reset(insert);
    sqlite3_bind_text(insert, 1, event.sensorKey.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, event.timeMs);
    sqlite3_bind_text(insert, 3, AlarmConditionName(event.condition), -1, SQLITE_STATIC);
    sqlite3_bind_int(insert, 4, event.raised ? 1 : 0);
    sqlite3_bind_double(insert, 5, event.limit);
    sqlite3_bind_double(insert, 6, event.value);
    if (event.reason.empty()) {
        sqlite3_bind_null(insert, 7);
    } else {
        sqlite3_bind_text(insert, 7, event.reason.c_str(), -1, SQLITE_TRANSIENT);
    }
    if (!StepOnce(db_.get(), insert, error)) {
        return false;
    }
    return true;
}

std::string DefaultHistoryPath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return std::string(data) + "/tressel/history.sqlite";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.local/share/tressel/history.sqlite";
    }
    return "";
}
