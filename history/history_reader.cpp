/*
 * Answers questions about a history file through one read-only SQLite connection: which sensors it
 * holds, their readings, counts, statistics, plot points and alarms. Open checks the file and its
 * layout first, and the other methods run on the connection it keeps. A filter becomes SQL text in
 * one step and bound values in a second, and the two must agree on which parameters exist. Long
 * answers are read in pages that resume after the last (time, id) seen, and rows are handed out
 * only once their page's statement has been reset. The highest row id at the start bounds such an
 * answer.
 */
#include "history/history_reader.h"

#include "history/history_schema.h"
#include "history/value_detail.h"

#include <filesystem>
#include <limits>
#include <set>
#include <system_error>
#include <utility>

namespace {

// Sensors a filtered answer reads merged one query arm each; beyond, in one IN list and sorted.
constexpr std::size_t kMergedSensorsLimit = 64;

// The columns every reading query selects, in this order.
constexpr const char* kReadingColumns =
    "s.key, s.kind, s.description, s.cluster_id, s.rom, s.value_name, s.unit, "
    "r.time_ms, r.cluster_rev, r.status, r.value, r.detail, r.reason";

// Column `column` into `text`, keeping the storage `text` already has.
void AssignColumn(sqlite3_stmt* row, int column, std::string* text) {
    // The text is fetched before the length: sqlite3_column_text may convert the value, and
    // sqlite3_column_bytes then gives the size of the converted text.
    const unsigned char* bytes = sqlite3_column_text(row, column);
    const int length = sqlite3_column_bytes(row, column);
    // A NULL column gives a null pointer, which must not reach assign; it is read as an empty
    // string.
    if (bytes == nullptr) {
        text->clear();
    } else {
        text->assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    }
}

// Fills `out` from the row, reusing its strings' storage (an export reads many thousand rows).
void ReadRow(sqlite3_stmt* row, Reading* out) {
    // The column numbers below are positions in kReadingColumns, so a change in that list must be
    // made here too.
    Reading& reading = *out;
    // Cleared first because the branches below each fill only some of these; without it a reused
    // Reading would show values or a reason of the row before.
    reading.values.clear();
    reading.roms.clear();
    reading.reason.clear();
    AssignColumn(row, 0, &reading.sensorKey);
    ReadingKindFromName(ColumnText(row, 1), &reading.kind);
    AssignColumn(row, 2, &reading.description);
    AssignColumn(row, 3, &reading.clusterId);
    AssignColumn(row, 4, &reading.rom);
    reading.timeMs = sqlite3_column_int64(row, 7);
    reading.clusterRev = sqlite3_column_int(row, 8);
    reading.status = sqlite3_column_int(row, 9) == 0 ? ReadingStatus::Ok : ReadingStatus::Failed;
    if (reading.status == ReadingStatus::Failed) {
        AssignColumn(row, 12, &reading.reason);
        return;
    }
    // The detail, when there is one, wins over the single value column.
    if (sqlite3_column_type(row, 11) != SQLITE_NULL) {
        DecodeValueDetail(ColumnText(row, 11), &reading.values, &reading.roms);
    } else if (sqlite3_column_type(row, 10) != SQLITE_NULL) {
        // A lone value carries no name of its own: its name and unit come from the sensor's row. A
        // row with neither detail nor value leaves the list empty.
        reading.values.push_back(
            {ColumnText(row, 5), sqlite3_column_double(row, 10), ColumnText(row, 6)});
    }
}

Reading RowReading(sqlite3_stmt* row) {
    Reading reading;
    ReadRow(row, &reading);
    return reading;
}

// " AND r.time_ms >= ?n AND r.time_ms < ?m" for the bounds the filter has; binds from `next`.
std::string RangeClause(const ReadingFilter& filter) {
    std::string clause;
    if (filter.fromMs) {
        clause += " AND r.time_ms >= :from";
    }
    if (filter.toMs) {
        clause += " AND r.time_ms < :to";
    }
    return clause;
}

// Must test the same bounds as RangeClause, so that each name it looks up is in the statement.
void BindRange(sqlite3_stmt* statement, const ReadingFilter& filter) {
    if (filter.fromMs) {
        // The index is asked for by name because it depends on what stands before it: after two
        // "?" for keys, :from is parameter 3.
        sqlite3_bind_int64(statement, sqlite3_bind_parameter_index(statement, ":from"),
                           *filter.fromMs);
    }
    if (filter.toMs) {
        sqlite3_bind_int64(statement, sqlite3_bind_parameter_index(statement, ":to"), *filter.toMs);
    }
}

} // namespace

// Tells missing paths, folders and special files apart before SQLite is given the path, so that
// each gets its own message. On success the reader takes over the connection and remembers the
// layout version, which Alarms needs.
std::unique_ptr<HistoryReader> HistoryReader::Open(const std::string& path, std::string* error) {
    std::error_code ignored;
    // The error_code overload does not throw; the checks below go by the status alone. It follows
    // symbolic links, so a link to a regular file passes.
    const std::filesystem::file_status status = std::filesystem::status(path, ignored);
    if (!std::filesystem::exists(status)) {
        *error = "history file '" + path + "' does not exist";
        return nullptr;
    }
    if (std::filesystem::is_directory(status)) {
        *error = "history file '" + path + "' is a folder; give the file in it";
        return nullptr;
    }
    if (!std::filesystem::is_regular_file(status)) {
        *error = "history file '" + path + "' is not a regular file (a FIFO, a device or a socket)";
        return nullptr;
    }
    // Made before SQLite opens the file, because reading a database in WAL mode can itself create
    // files beside it.
    const WalSidecars sidecars(path);
    sqlite3* raw = nullptr;
    // One thread at a time uses a reader (its owner says which), so SQLite's own locking of each
    // call is not needed; a long answer makes millions of them.
    const int opened =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // Takes the handle before the result is looked at: sqlite3_open_v2 usually gives one even when
    // it fails, and it must still be closed. It stays open for the error message below.
    SqliteDb db(raw);
    if (opened != SQLITE_OK) {
        *error = "history file '" + path + "': " + (raw ? sqlite3_errmsg(raw) : "cannot be opened");
        return nullptr;
    }
    // Waits up to two seconds for another process's lock before a call fails as busy.
    sqlite3_busy_timeout(db.get(), 2000);
    std::string why;
    long long version = 0;
    // Anything but Ready is refused, which includes a file at version 0, as it has no tables to
    // query yet.
    if (CheckHistorySchema(db.get(), &why, &version) != SchemaCheck::Ready) {
        *error = "history file '" + path + "' refused: " + why;
        // The connection is closed first, so that it no longer uses the files that RemoveNew is to
        // deal with.
        db.reset();
        sidecars.RemoveNew(); // a refused file is left as it was found
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<HistoryReader>(new HistoryReader(std::move(db), version));
}

// Runs two statements side by side: one gives a row of totals per sensor, the other is run again
// for each of them to fetch its newest reading. The join leaves out sensors without readings.
// Summaries are appended, so what the vector held before stays, as do those added before a read
// error.
bool HistoryReader::Sensors(std::vector<SensorSummary>* sensors, std::string* error) {
    SqliteStatement list = Prepare(
        db_.get(), "SELECT s.id, s.key, s.description, s.kind, min(r.time_ms), max(r.time_ms), "
                   "count(*) FROM sensors s JOIN readings r ON r.sensor = s.id "
                   "GROUP BY s.id ORDER BY s.key");
    // With two readings at the same time the higher id is the latest, which matches the order
    // ForEachReading gives them in.
    const std::string lastSql = std::string("SELECT ") + kReadingColumns +
                                " FROM readings r JOIN sensors s ON s.id = r.sensor "
                                "WHERE r.sensor = ?1 ORDER BY r.time_ms DESC, r.id DESC LIMIT 1";
    SqliteStatement last = Prepare(db_.get(), lastSql.c_str());
    if (!list || !last) {
        *error = sqlite3_errmsg(db_.get());
        return false;
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(list.get())) == SQLITE_ROW) {
        SensorSummary summary;
        summary.key = ColumnText(list.get(), 1);
        summary.description = ColumnText(list.get(), 2);
        summary.kind = ColumnText(list.get(), 3);
        summary.firstMs = sqlite3_column_int64(list.get(), 4);
        summary.lastMs = sqlite3_column_int64(list.get(), 5);
        summary.count = sqlite3_column_int64(list.get(), 6);
        // Parameters can be bound only on a reset statement, and after the sensor before it this
        // one still stands on its row.
        sqlite3_reset(last.get());
        sqlite3_bind_int64(last.get(), 1, sqlite3_column_int64(list.get(), 0));
        if (sqlite3_step(last.get()) == SQLITE_ROW) {
            summary.last = RowReading(last.get());
        }
        sensors->push_back(std::move(summary));
    }
    // The loop ends on any code but SQLITE_ROW; only SQLITE_DONE means the list is whole.
    if (step != SQLITE_DONE) {
        *error = sqlite3_errmsg(db_.get());
        return false;
    }
    return true;
}

std::string HistoryReader::FilterClause(const ReadingFilter& filter) {
    // "WHERE 1" lets each condition start with AND, whichever are there. Two keys and only a start
    // time give " WHERE 1 AND r.sensor IN (?, ?) AND r.time_ms >= :from".
    std::string clause = " WHERE 1";
    // By sensor id, so that the (sensor, time) index picks the rows rather than a scan of all.
    if (!filter.keys.empty()) {
        clause += " AND r.sensor IN (";
        for (std::size_t i = 0; i < filter.keys.size(); ++i) {
            clause += i == 0 ? "?" : ", ?";
        }
        clause += ")";
    }
    return clause + RangeClause(filter);
}

// Relies on the keys' "?" being the first parameters in the statement, numbered from 1, so a query
// must not put a parameter before FilterClause. A key that is not in the file binds -1 and so adds
// no readings instead of failing.
void HistoryReader::BindFilter(sqlite3_stmt* statement, const ReadingFilter& filter) {
    for (std::size_t i = 0; i < filter.keys.size(); ++i) {
        sqlite3_bind_int64(statement, static_cast<int>(i + 1), SensorId(filter.keys[i]));
    }
    BindRange(statement, filter);
}

std::unique_ptr<ReadingCursor> HistoryReader::Readings(const ReadingFilter& filter,
                                                       std::string* error) {
    // The answer ends with the rows stored now: a fast writer never keeps it going.
    long long lastId = 0;
    // On an empty table max(id) is NULL, and coalesce makes it 0.
    if (!QueryInteger(db_.get(), "SELECT coalesce(max(id), 0) FROM readings", &lastId, error)) {
        return nullptr;
    }
    // Continues after the pair (time, id). After (500, 7), the rows (500, 8) and (501, 3) pass and
    // (500, 7) does not, so readings that share a time are neither repeated nor skipped at a
    // page's edge. The plain time_ms bound is implied by the rest, but gives the index a place to
    // start.
    const std::string after = " AND r.id <= :last_id AND r.time_ms >= :after_time AND "
                              "(r.time_ms > :after_time OR r.id > :after_id)";
    std::string sql;
    // A key given twice is one sensor, as in the IN list.
    const std::set<std::string> distinct(filter.keys.begin(), filter.keys.end());
    // Taken for 2 to 64 different keys. One key needs no merge, and a repeated key would have two
    // arms and give each of its readings twice, so both use the other form.
    const bool merged = filter.keys.size() > 1 && filter.keys.size() <= kMergedSensorsLimit &&
                        distinct.size() == filter.keys.size();
    if (merged) {
        // One arm a sensor, each in its index's order, merged by SQLite: a page reads only its
        // rows. (With the sensors in one IN list the rows after the page's start would all be
        // read and sorted for every page.)
        for (std::size_t i = 0; i < filter.keys.size(); ++i) {
            // Each arm has its own :sensor0, :sensor1 and so on, while the range and page
            // parameters share their names across the arms and are bound once.
            sql += std::string(i == 0 ? "" : " UNION ALL ") + "SELECT " + kCursorColumns +
                   " FROM readings r WHERE r.sensor = :sensor" + std::to_string(i) +
                   RangeClause(filter) + after;
        }
        // The numbers are positions in kCursorColumns, 2 for time_ms and 8 for id; reordering
        // those columns would change the sort without an error. The order and the limit apply to
        // the merged result, not to one arm.
        sql += " ORDER BY 2, 8 LIMIT :page";
    } else {
        sql = std::string("SELECT ") + kCursorColumns + " FROM readings r" + FilterClause(filter) +
              after + " ORDER BY r.time_ms, r.id LIMIT :page";
    }
    SqliteStatement query = Prepare(db_.get(), sql.c_str());
    if (!query) {
        *error = sqlite3_errmsg(db_.get());
        return nullptr;
    }
    if (merged) {
        for (std::size_t i = 0; i < filter.keys.size(); ++i) {
            const std::string name = ":sensor" + std::to_string(i);
            sqlite3_bind_int64(query.get(), sqlite3_bind_parameter_index(query.get(), name.c_str()),
                               SensorId(filter.keys[i]));
        }
        BindRange(query.get(), filter);
    } else {
        BindFilter(query.get(), filter);
    }
    // Bound once here: sqlite3_reset keeps bindings, so ReadPage sets only the parameters for the
    // page.
    sqlite3_bind_int64(query.get(), sqlite3_bind_parameter_index(query.get(), ":last_id"), lastId);
    std::unique_ptr<ReadingCursor> cursor = ReadingCursor::Over(db_.get(), std::move(query), error);
    if (cursor != nullptr) {
        cursor->paged_ = true;
        // The lowest values place the start before the stored rows, so the first page needs no
        // query of its own.
        cursor->afterTime_ = std::numeric_limits<std::int64_t>::min();
        cursor->afterId_ = std::numeric_limits<std::int64_t>::min();
    }
    return cursor;
}

// Takes a query whose other parameters are already bound, and may be given one that failed to
// prepare. The cursor starts unpaged, with Next stepping the query directly; Readings switches
// paging on afterwards.
std::unique_ptr<ReadingCursor> ReadingCursor::Over(sqlite3* db, SqliteStatement query,
                                                   std::string* error) {
    // Each sensor's columns are looked up once a cursor (no join a row).
    SqliteStatement sensor =
        Prepare(db, "SELECT key, kind, description, cluster_id, rom, value_name, unit "
                    "FROM sensors WHERE id = ?1");
    if (!query || !sensor) {
        *error = sqlite3_errmsg(db);
        return nullptr;
    }
    return std::unique_ptr<ReadingCursor>(
        new ReadingCursor(db, std::move(query), std::move(sensor)));
}

// Looks a sensor up at its first reading and keeps it. The pointer stays valid while more sensors
// are added, because a std::map does not move its elements.
const ReadingCursor::SensorColumns* ReadingCursor::Sensor(std::int64_t id) {
    const auto found = sensors_.find(id);
    if (found != sensors_.end()) {
        return &found->second;
    }
    sqlite3_stmt* find = sensor_.get();
    sqlite3_reset(find);
    sqlite3_bind_int64(find, 1, id);
    if (sqlite3_step(find) != SQLITE_ROW) {
        // Setting error_ is what lets the callers tell this from the normal end of the readings.
        error_ = "reading of sensor id " + std::to_string(id) + ", which is not in the file";
        return nullptr;
    }
    SensorColumns columns;
    columns.key = ColumnText(find, 0);
    ReadingKindFromName(ColumnText(find, 1), &columns.kind);
    columns.description = ColumnText(find, 2);
    columns.clusterId = ColumnText(find, 3);
    columns.rom = ColumnText(find, 4);
    columns.valueName = ColumnText(find, 5);
    columns.unit = ColumnText(find, 6);
    // Finishes the lookup at once. Left on its row, it would keep the read transaction open after
    // ReadPage has reset its own query.
    sqlite3_reset(find);
    return &sensors_.emplace(id, std::move(columns)).first->second;
}

// Works in two ways: a paged cursor hands out rows already in memory and reads more when they run
// out, an unpaged one steps its query once a call.
bool ReadingCursor::Next(Reading* out) {
    if (paged_) {
        // Also true at the very start, when both are 0, so the first call reads the first page.
        if (pageNext_ == page_.size()) {
            // lastPage_ is tested first to save a query that would find nothing. An empty page is
            // a normal end too: 4000 readings fill two pages of 2000, and only the third shows
            // there are no more.
            if (lastPage_ || !ReadPage() || page_.empty()) {
                return false;
            }
        }
        PagedRow& next = page_[pageNext_++];
        std::swap(*out, next.reading); // both keep their strings' storage for the next rows
        // Taken from the page, since the query has already read past this row.
        rowId_ = next.id;
        return true;
    }
    if (!query_) {
        return false;
    }
    sqlite3_stmt* row = query_.get();
    const int step = sqlite3_step(row);
    if (step != SQLITE_ROW || !FromRow(row, out, &rowId_)) {
        // A message already set by Sensor is kept, as it says more than SQLite's last error would.
        if (step != SQLITE_DONE && error_.empty()) {
            error_ = sqlite3_errmsg(db_);
        }
        query_.reset(); // its read snapshot ends with it
        return false;
    }
    return true;
}

// Runs the query once from the last position and stores its rows, advancing the position row by
// row so that the last one stored is where the next page starts.
bool ReadingCursor::ReadPage() {
    sqlite3_stmt* row = query_.get();
    sqlite3_reset(row);
    sqlite3_bind_int64(row, sqlite3_bind_parameter_index(row, ":after_time"), afterTime_);
    sqlite3_bind_int64(row, sqlite3_bind_parameter_index(row, ":after_id"), afterId_);
    sqlite3_bind_int(row, sqlite3_bind_parameter_index(row, ":page"), kReaderPageRows);
    std::size_t filled = 0;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(row)) == SQLITE_ROW) {
        // Rows already in page_ are overwritten in place, which keeps their strings' storage; the
        // vector grows only when there are too few.
        if (filled == page_.size()) {
            page_.emplace_back();
        }
        PagedRow& into = page_[filled];
        if (!FromRow(row, &into.reading, &into.id)) {
            // Leaves step at SQLITE_ROW, so the check after the loop does not take this for an
            // SQLite error; Sensor has set error_.
            break;
        }
        afterTime_ = into.reading.timeMs;
        afterId_ = into.id;
        ++filled;
    }
    if (step != SQLITE_ROW && step != SQLITE_DONE && error_.empty()) {
        error_ = sqlite3_errmsg(db_);
    }
    // The page's read transaction ends here, before any of it is given.
    sqlite3_reset(row);
    // Drops what is left of a fuller page before: after 2000 rows, a page of 150 must end at 150.
    page_.resize(filled);
    pageNext_ = 0;
    // A page that is not full means nothing is left up to :last_id, so no further query is made.
    lastPage_ = filled < static_cast<std::size_t>(kReaderPageRows);
    return error_.empty();
}

// The cursor's counterpart of ReadRow: the column numbers are positions in kCursorColumns, and the
// sensor's part comes from the cache.
bool ReadingCursor::FromRow(sqlite3_stmt* row, Reading* out, std::int64_t* rowId) {
    const SensorColumns* sensor = Sensor(sqlite3_column_int64(row, 0));
    // Returns before `out` or `rowId` is touched.
    if (sensor == nullptr) {
        return false;
    }
    Reading& reading = *out;
    reading.sensorKey = sensor->key;
    reading.kind = sensor->kind;
    reading.description = sensor->description;
    reading.clusterId = sensor->clusterId;
    reading.rom = sensor->rom;
    // These may hold another reading's data, because Next swaps the caller's Reading into the
    // page.
    reading.values.clear();
    reading.roms.clear();
    reading.reason.clear();
    *rowId = sqlite3_column_int64(row, 7);
    reading.timeMs = sqlite3_column_int64(row, 1);
    reading.clusterRev = sqlite3_column_int(row, 2);
    reading.status = sqlite3_column_int(row, 3) == 0 ? ReadingStatus::Ok : ReadingStatus::Failed;
    if (reading.status == ReadingStatus::Failed) {
        AssignColumn(row, 6, &reading.reason);
    } else if (sqlite3_column_type(row, 5) != SQLITE_NULL) {
        DecodeValueDetail(ColumnText(row, 5), &reading.values, &reading.roms);
    } else if (sqlite3_column_type(row, 4) != SQLITE_NULL) {
        reading.values.push_back({sensor->valueName, sqlite3_column_double(row, 4), sensor->unit});
    }
    return true;
}

// Counts what is stored at the moment of the call, without the id limit Readings sets, so with a
// writer at work the two can differ.
bool HistoryReader::CountReadings(const ReadingFilter& filter, std::int64_t* count,
                                  std::string* error) {
    const std::string sql = "SELECT count(*) FROM readings r" + FilterClause(filter);
    SqliteStatement query = Prepare(db_.get(), sql.c_str());
    if (!query) {
        *error = sqlite3_errmsg(db_.get());
        return false;
    }
    BindFilter(query.get(), filter);
    // count(*) gives one row even when nothing matches, so no row here means a read error.
    if (sqlite3_step(query.get()) != SQLITE_ROW) {
        *error = sqlite3_errmsg(db_.get());
        return false;
    }
    *count = sqlite3_column_int64(query.get(), 0);
    return true;
}

bool HistoryReader::ForEachReading(const ReadingFilter& filter,
                                   const std::function<bool(const Reading&)>& visit,
                                   std::string* error) {
    std::unique_ptr<ReadingCursor> cursor = Readings(filter, error);
    if (cursor == nullptr) {
        return false;
    }
    // One object serves for all readings: `visit` must copy what it wants to keep after it
    // returns.
    Reading reading;
    while (cursor->Next(&reading)) {
        if (!visit(reading)) {
            // A stop asked for by the visitor is a success, and `error` stays untouched.
            return true;
        }
    }
    // Next returns false both at the end and on an error; only the message tells them apart.
    // Readings visited before the error have already been delivered.
    if (!cursor->Error().empty()) {
        *error = cursor->Error();
        return false;
    }
    return true;
}

// Gives -1 also when the lookup itself cannot be made, so callers cannot tell that from an unknown
// key.
std::int64_t HistoryReader::SensorId(const std::string& key) {
    SqliteStatement find = Prepare(db_.get(), "SELECT id FROM sensors WHERE key = ?1");
    if (!find) {
        return -1;
    }
    sqlite3_bind_text(find.get(), 1, key.c_str(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(find.get()) == SQLITE_ROW ? sqlite3_column_int64(find.get(), 0) : -1;
}

bool HistoryReader::HasSensor(const std::string& key) {
    return SensorId(key) >= 0;
}

// False also when ReadingKindFromName does not accept the stored name.
bool HistoryReader::SensorKind(const std::string& key, ReadingKind* kind) {
    SqliteStatement find = Prepare(db_.get(), "SELECT kind FROM sensors WHERE key = ?1");
    if (!find) {
        return false;
    }
    sqlite3_bind_text(find.get(), 1, key.c_str(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(find.get()) == SQLITE_ROW &&
           ReadingKindFromName(ColumnText(find.get(), 0), kind);
}

// Uses only the time bounds of `range`; its keys are ignored, as `key` names the sensor.
bool HistoryReader::Stats(const std::string& key, const ReadingFilter& range, SensorStats* stats,
                          std::string* error) {
    const std::int64_t id = SensorId(key);
    if (id < 0) {
        *error = "no sensor " + key;
        return false;
    }
    // The comparison yields 1 or 0, so its sum counts failures, and the aggregates over r.value
    // skip NULLs. Values 20 and 22 with one failed reading that has no value give count 3, failed
    // 1, valued 2, min 20, max 22 and mean 21.
    const std::string sql =
        "SELECT count(*), sum(r.status != 0), count(r.value), min(r.value), max(r.value), "
        "avg(r.value) FROM readings r WHERE r.sensor = :key" +
        RangeClause(range);
    SqliteStatement query = Prepare(db_.get(), sql.c_str());
    if (!query) {
        *error = sqlite3_errmsg(db_.get());
        return false;
    }
    sqlite3_bind_int64(query.get(), sqlite3_bind_parameter_index(query.get(), ":key"), id);
    BindRange(query.get(), range);
    if (sqlite3_step(query.get()) != SQLITE_ROW) {
        *error = sqlite3_errmsg(db_.get());
        return false;
    }
    // In an empty range the sum, min, max and avg are NULL, which SQLite reads out as 0. Check
    // `valued` before trusting a 0 in min, max or mean.
    stats->count = sqlite3_column_int64(query.get(), 0);
    stats->failed = sqlite3_column_int64(query.get(), 1);
    stats->valued = sqlite3_column_int64(query.get(), 2);
    stats->min = sqlite3_column_double(query.get(), 3);
    stats->max = sqlite3_column_double(query.get(), 4);
    stats->mean = sqlite3_column_double(query.get(), 5);
    return true;
}

bool HistoryReader::ForEachPoint(const std::string& key, std::int64_t fromMs, std::int64_t toMs,
                                 const std::function<void(std::int64_t, double, bool)>& visit,
                                 std::string* error) {
    // The wrapper's constant true means the walk ends only with the range or an error.
    return ForEachPointWhile(
        key, fromMs, toMs,
        [&](std::int64_t timeMs, double value, bool good) {
            visit(timeMs, value, good);
            return true;
        },
        error);
}

bool HistoryReader::ForEachPointWhile(const std::string& key, std::int64_t fromMs,
                                      std::int64_t toMs,
                                      const std::function<bool(std::int64_t, double, bool)>& visit,
                                      std::string* error) {
    // A page at a time, each in a read transaction of its own that ends before its points are
    // visited: a long range holds no snapshot for as long as it takes to read whole.
    SqliteStatement query = Prepare(
        db_.get(), "SELECT time_ms, status, value, id FROM readings WHERE sensor = ?1 AND "
                   "time_ms >= ?2 AND time_ms < ?3 AND (time_ms > ?2 OR id > ?4) AND id <= ?6 "
                   "ORDER BY time_ms, id LIMIT ?5");
    if (!query) {
        *error = sqlite3_errmsg(db_.get());
        return false;
    }
    // Points are copied out of the rows because they are visited after the statement has been
    // reset.
    struct Point {
        std::int64_t timeMs;
        double value;
        bool good;
    };
    std::vector<Point> page;
    page.reserve(kReaderPageRows);
    sqlite3_stmt* statement = query.get();
    // An unknown key binds -1 and gives no points, not an error. This and parameters 3, 5 and 6
    // keep their values through the resets; only 2 and 4 change with each page.
    sqlite3_bind_int64(statement, 1, SensorId(key));
    sqlite3_bind_int64(statement, 3, toMs);
    sqlite3_bind_int(statement, 5, kReaderPageRows);
    // The points stored now: a fast writer never keeps the walk going.
    long long lastId = 0;
    if (!QueryInteger(db_.get(), "SELECT coalesce(max(id), 0) FROM readings", &lastId, error)) {
        return false;
    }
    sqlite3_bind_int64(statement, 6, lastId);
    // With the lowest id, the test "time_ms > ?2 OR id > ?4" lets through the points exactly at
    // fromMs, which makes the start inclusive. From then on the pair is that of the last row read.
    std::int64_t afterTime = fromMs;
    std::int64_t afterId = std::numeric_limits<std::int64_t>::min();
    while (true) {
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 2, afterTime);
        sqlite3_bind_int64(statement, 4, afterId);
        page.clear();
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            // A NULL value reads as 0.0, so the visitor must go by this flag and not by the
            // number.
            const bool good = sqlite3_column_int(statement, 1) == 0 &&
                              sqlite3_column_type(statement, 2) != SQLITE_NULL;
            page.push_back(
                {sqlite3_column_int64(statement, 0), sqlite3_column_double(statement, 2), good});
            afterTime = page.back().timeMs;
            afterId = sqlite3_column_int64(statement, 3);
        }
        // The points of this page are not visited, though those of earlier pages were.
        if (step != SQLITE_DONE) {
            *error = sqlite3_errmsg(db_.get());
            return false;
        }
        sqlite3_reset(statement);
        for (const Point& point : page) {
            if (!visit(point.timeMs, point.value, point.good)) {
                return true;
            }
        }
        // A short page is the last one. A range of exactly 2000 points takes a second, empty page
        // to end.
        if (page.size() < static_cast<std::size_t>(kReaderPageRows)) {
            return true;
        }
    }
}

bool HistoryReader::Alarms(std::vector<AlarmEvent>* events, std::string* error) {
    // Such a file has no alarms table, so preparing the query would fail.
    if (version_ < kFirstVersionWithAlarms) {
        return true; // written before alarms were kept: there are none
    }
    // The reason column is not asked for: it came with a later layout than the table itself, and
    // naming it would fail on files in between.
    SqliteStatement query =
        Prepare(db_.get(), "SELECT sensor_key, time_ms, condition, raised, alarm_limit, value "
                           "FROM alarms ORDER BY time_ms, id");
    if (!query) {
        *error = sqlite3_errmsg(db_.get());
        return false;
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
        AlarmEvent event;
        event.sensorKey = ColumnText(query.get(), 0);
        event.timeMs = sqlite3_column_int64(query.get(), 1);
        const std::string condition = ColumnText(query.get(), 2);
        // Any text other than "low" and "high" is taken as Stale.
        event.condition = condition == "low"    ? AlarmCondition::Low
                          : condition == "high" ? AlarmCondition::High
                                                : AlarmCondition::Stale;
        event.raised = sqlite3_column_int(query.get(), 3) != 0;
        event.limit = sqlite3_column_double(query.get(), 4);
        event.value = sqlite3_column_double(query.get(), 5);
        events->push_back(std::move(event));
    }
    // Events read before the error stay in the vector, so a false result can come with part of the
    // list.
    if (step != SQLITE_DONE) {
        *error = sqlite3_errmsg(db_.get());
        return false;
    }
    return true;
}
