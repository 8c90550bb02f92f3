/*
 * Answers a range query through a reader kept in reader_ between calls; while that is still null,
 * each query tries to open the file again.
 */
#include "history/history_series.h"

#include <cstdio>

std::vector<SeriesPoint> HistorySeries::PointsBetween(const std::string& sensorKey,
                                                      std::int64_t fromMs,
                                                      std::int64_t toMs) const {
    std::vector<SeriesPoint> points;
    std::string error;
    if (reader_ == nullptr) {
        reader_ = HistoryReader::Open(path_, &error);
    }
    if (reader_ != nullptr && reader_->ForEachPoint(
                                  sensorKey, fromMs, toMs,
                                  [&points](std::int64_t timeMs, double value, bool good) {
                                      points.push_back({timeMs, value, good});
                                  },
                                  &error)) {
        return points;
    }
    // Printed only when the text differs from the last one, so a plot that keeps asking for an
    // unreadable file says it once.
    if (error != lastError_) {
        std::fprintf(stderr, "tressel-sensor: %s; the plot shows no history\n", error.c_str());
        lastError_ = error;
    }
    return points;
}
