// Where a plot gets one sensor's past: a range query over readings kept somewhere (the history
// store, or the readings of this run held in memory). Points are light on purpose: a week at one
// reading per 5 s is 120,000 of them.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

struct SeriesPoint {
    std::int64_t timeMs = 0; // UTC ms
    double value = 0;        // the reading's headline value; meaningless when not good
    bool good = true;        // false: the reading failed (a gap in a plot)
};

inline constexpr std::int64_t kEarliestMs = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kLatestMs = std::numeric_limits<std::int64_t>::max();

class ReadingHistorySource {
  public:
    virtual ~ReadingHistorySource() = default;
    // The points of `sensorKey` with fromMs <= time < toMs, oldest first.
    virtual std::vector<SeriesPoint>
    PointsBetween(const std::string& sensorKey, std::int64_t fromMs, std::int64_t toMs) const = 0;
};
