// Where a plot gets one sensor's past: a range query over readings kept somewhere (the history
// store, or the readings of this run held in memory). Points are light on purpose: a week at one
// reading per 5 s is 120,000 of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

struct SeriesPoint {
    std::int64_t timeMs = 0; // UTC ms
    double value = 0;        // the reading's headline value; meaningless when not good
    bool good = true;        // false: the reading failed (a gap in a plot)
};

// The figures of a range of points: how many were good and failed, and the good ones' values.
struct RangeFigures {
    std::size_t good = 0;
    std::size_t failed = 0;
    double min = 0; // of the good points; 0 when there are none
    double max = 0;
    double mean = 0;
};

// One pixel column [fromMs, toMs) of a long range, summed up where the points are kept.
struct SeriesColumn {
    std::int64_t fromMs = 0;
    std::int64_t toMs = 0;
    RangeFigures figures; // over every point of the column
    // What is drawn of it: its lowest and highest good point (one when they are the same), or,
    // when a point of it failed, every point, so that the line breaks where it did.
    std::vector<SeriesPoint> points;
};

struct SeriesSpan {
    std::int64_t firstMs = 0; // the oldest point's time
    std::int64_t lastMs = 0;  // the newest point's time
};

inline constexpr std::int64_t kEarliestMs = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kLatestMs = std::numeric_limits<std::int64_t>::max();

class ReadingHistorySource {
  public:
    virtual ~ReadingHistorySource() = default;
    // The points of `sensorKey` with fromMs <= time < toMs, oldest first.
    virtual std::vector<SeriesPoint>
    PointsBetween(const std::string& sensorKey, std::int64_t fromMs, std::int64_t toMs) const = 0;
    // The times of the sensor's oldest and newest point; nullopt when it has none. A source that
    // holds few points may leave this to the default, which reads them all.
    virtual std::optional<SeriesSpan> SpanOf(const std::string& sensorKey) const;
    // [fromMs, toMs) cut into `columns` columns of equal length (ColumnStartMs), the columns that
    // hold a point, oldest first; nullopt when the source cannot sum them up itself (the caller
    // reads the points instead). For a long range of a large store.
    virtual std::optional<std::vector<SeriesColumn>> ColumnsBetween(const std::string& sensorKey,
                                                                    std::int64_t fromMs,
                                                                    std::int64_t toMs,
                                                                    int columns) const;
};

// Where column `index` of [fromMs, toMs) cut into `columns` starts: the first time whose share of
// the range times `columns` reaches `index` (index == columns gives toMs).
std::int64_t ColumnStartMs(std::int64_t fromMs, std::int64_t toMs, int columns, int index);
