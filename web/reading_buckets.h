// A reduced series of one sensor for long ranges: its readings folded into buckets of a fixed
// step, each with how many readings it holds, how many failed, and the least, greatest and mean
// value. A plot of a week needs a point or so a pixel, not every reading.
#pragma once

#include "readings/reading.h"

#include <cstdint>
#include <string>
#include <vector>

struct ReadingBucket {
    std::int64_t startMs = 0; // a whole multiple of the step since 1970 (UTC)
    std::int64_t count = 0;   // readings in the bucket
    std::int64_t failed = 0;  // of which failed (without a value)
    std::int64_t valued = 0;  // the others: min, max and mean are over these
    double min = 0;
    double max = 0;
    double sum = 0;
};

class BucketSeries {
  public:
    // Values are taken at the kind's resolution, as the full answer writes them.
    BucketSeries(std::int64_t stepMs, ReadingKind kind) : stepMs_(stepMs), kind_(kind) {}

    // One reading, oldest first: its time, its headline value and whether it was good (a failed
    // one has no value).
    void Add(std::int64_t timeMs, double value, bool good);
    // The buckets that hold a reading, oldest first; a time without readings has none.
    const std::vector<ReadingBucket>& Buckets() const { return buckets_; }

  private:
    std::int64_t stepMs_;
    ReadingKind kind_;
    std::vector<ReadingBucket> buckets_;
};

// {"time": START, "time_ms": N, "sensor": KEY, "count": N, "failed": N, "min": X, "max": X,
//  "mean": X}, appended to `out`; min, max and mean are null when no reading had a value.
void AppendBucketJson(const std::string& sensorKey, const ReadingBucket& bucket, std::string* out);
