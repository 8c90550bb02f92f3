// Reading a history file back, for the history tool and the benchmarks: the sensors with their
// spans, the readings of a time range as the program made them, and statistics over one sensor.
// Opens the file read-only and changes nothing in it: a file of an older layout is read as it
// is (the program brings it up to date when it next writes to it).
#pragma once

#include "history/sqlite_handle.h"
#include "readings/reading.h"

#include <cstdint>
#include <functional>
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
    // false with `error` "no sensor KEY" when the key is unknown.
    bool Stats(const std::string& key, const ReadingFilter& range, SensorStats* stats,
               std::string* error);
    bool HasSensor(const std::string& key);
    // One sensor's headline values in [fromMs, toMs), oldest first: what a plot draws. `visit`
    // gets the time, the value and whether the reading was good (a failed one has no value).
    bool ForEachPoint(const std::string& key, std::int64_t fromMs, std::int64_t toMs,
                      const std::function<void(std::int64_t, double, bool)>& visit,
                      std::string* error);
    // The alarm events kept, oldest first; none in a file older than the alarms.
    bool Alarms(std::vector<AlarmEvent>* events, std::string* error);

  private:
    HistoryReader(SqliteDb db, long long version) : db_(std::move(db)), version_(version) {}
    std::int64_t SensorId(const std::string& key); // -1 when unknown
    SqliteDb db_;
    long long version_; // the file's layout version
};
