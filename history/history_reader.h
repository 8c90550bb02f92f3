// Reading a history file back, for the history tool and the benchmarks: the sensors with their
// spans, the readings of a time range as the program made them, and statistics over one sensor.
// Opens the file read-only and changes nothing in it: a file of an older layout is read as it
// is (the program brings it up to date when it next writes to it).
#pragma once

#include "history/sqlite_handle.h"
#include "readings/reading.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SensorSummary {
    std::string key;
    std::string description;
    std::string kind;
    std::int64_t firstMs = 0;
    std::int64_t lastMs = 0;
    std::int64_t count = 0;
    Reading last; // the latest reading
};

struct ReadingFilter {
    std::vector<std::string> keys;      // empty: every sensor
    std::optional<std::int64_t> fromMs; // inclusive
    std::optional<std::int64_t> toMs;   // exclusive
};

struct SensorStats {
    std::int64_t count = 0;  // every reading in the range
    std::int64_t failed = 0; // of which failed
    std::int64_t valued = 0; // with a value (ok): min, max and mean are over these
    double min = 0;
    double max = 0;
    double mean = 0;
};

// The readings of a filter one at a time, in ForEachReading's order, for an answer written as it
// goes; it must not outlive the reader that made it. A filter's cursor reads a page of rows at a
// time, each page a read transaction of its own that ends before the first of its readings is
// given: however slowly the answer is taken (a pipe to a paused program, a stalled web client),
// no snapshot is held meanwhile, so the log can be checkpointed and no writer waits. It gives
// the readings stored when it was made (up to the highest row id then); one deleted by the kept
// days before its page is read is left out.
// The columns a reading cursor's query selects, from `readings r`, in this order.
inline constexpr const char* kCursorColumns =
    "r.sensor, r.time_ms, r.cluster_rev, r.status, r.value, r.detail, r.reason, r.id";

class ReadingCursor {
  public:
    // A cursor over `query`, whose columns are those of kCursorColumns (a reading row's id
    // last); null with `error` when the sensors cannot be looked up.
    static std::unique_ptr<ReadingCursor> Over(sqlite3* db, SqliteStatement query,
                                               std::string* error);
    // The next reading into `out`, reusing its strings' storage; false at the end or on a read
    // error (then Error() is not empty).
    bool Next(Reading* out);
    // The row id of the reading Next gave last.
    std::int64_t RowId() const { return rowId_; }
    const std::string& Error() const { return error_; }

  private:
    friend class HistoryReader;
    // A sensor's columns, read once a cursor: its row does not change within the query.
    struct SensorColumns {
        std::string key;
        ReadingKind kind = ReadingKind::Temperature;
        std::string description;
        std::string clusterId;
        std::string rom;
        std::string valueName;
        std::string unit;
    };
    ReadingCursor(sqlite3* db, SqliteStatement query, SqliteStatement sensor)
        : db_(db), query_(std::move(query)), sensor_(std::move(sensor)) {}
    const SensorColumns* Sensor(std::int64_t id);
    // The row the query is on into `out`; false when its sensor is unknown (error_ says so).
    bool FromRow(sqlite3_stmt* row, Reading* out, std::int64_t* rowId);
    // Reads the next page of a paged query into page_; false on a read error.
    bool ReadPage();
    sqlite3* db_;
    SqliteStatement query_;
    SqliteStatement sensor_;
    std::map<std::int64_t, SensorColumns> sensors_;
    std::int64_t rowId_ = 0;
    std::string error_;
    // A paged query continues after the last row given by (time, id): its parameters :after_time,
    // :after_id and :page are bound a page at a time.
    bool paged_ = false;
    bool lastPage_ = false;
    std::int64_t afterTime_ = 0;
    std::int64_t afterId_ = 0;
    struct PagedRow {
        Reading reading;
        std::int64_t id = 0;
    };
    std::vector<PagedRow> page_;
    std::size_t pageNext_ = 0;
};

// Rows a reading cursor or a point walk reads in one read transaction: a few milliseconds.
inline constexpr int kReaderPageRows = 2000;

class HistoryReader {
  public:
    // Null when the file is missing, not ours, empty, newer or damaged; `error` names the file.
    static std::unique_ptr<HistoryReader> Open(const std::string& path, std::string* error);

    // Sorted by key. False on a read error (`error` says why).
    bool Sensors(std::vector<SensorSummary>* sensors, std::string* error);
    // Each reading of the filter in time order (ties in the order written). The callback returns
    // false to stop. False on a read error.
    bool ForEachReading(const ReadingFilter& filter,
                        const std::function<bool(const Reading&)>& visit, std::string* error);
    // The same readings as a cursor; null (with `error`) when the query cannot be made.
    std::unique_ptr<ReadingCursor> Readings(const ReadingFilter& filter, std::string* error);
    // How many readings the filter holds. False on a read error.
    bool CountReadings(const ReadingFilter& filter, std::int64_t* count, std::string* error);
    // false with `error` "no sensor KEY" when the key is unknown.
    bool Stats(const std::string& key, const ReadingFilter& range, SensorStats* stats,
               std::string* error);
    bool HasSensor(const std::string& key);
    // The kind the sensor's readings are of; false when the key is unknown.
    bool SensorKind(const std::string& key, ReadingKind* kind);
    // One sensor's headline values in [fromMs, toMs), oldest first: what a plot draws. `visit`
    // gets the time, the value and whether the reading was good (a failed one has no value).
    bool ForEachPoint(const std::string& key, std::int64_t fromMs, std::int64_t toMs,
                      const std::function<void(std::int64_t, double, bool)>& visit,
                      std::string* error);
    // The same, until `visit` returns false.
    bool ForEachPointWhile(const std::string& key, std::int64_t fromMs, std::int64_t toMs,
                           const std::function<bool(std::int64_t, double, bool)>& visit,
                           std::string* error);
    // The alarm events kept, oldest first; none in a file older than the alarms.
    bool Alarms(std::vector<AlarmEvent>* events, std::string* error);

  private:
    HistoryReader(SqliteDb db, long long version) : db_(std::move(db)), version_(version) {}
    std::int64_t SensorId(const std::string& key); // -1 when unknown
    // " WHERE ..." of a filter's readings, with its parameters bound by BindFilter.
    std::string FilterClause(const ReadingFilter& filter);
    void BindFilter(sqlite3_stmt* statement, const ReadingFilter& filter);
    SqliteDb db_;
    long long version_; // the file's layout version
};
