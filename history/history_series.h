// A plot's source on the history store: one sensor's points of a time range, read through a
// read-only connection of its own, so the scan's writer is never held up (WAL).
#pragma once

#include "history/history_reader.h"
#include "readings/reading_history_source.h"

#include <memory>
#include <string>

class HistorySeries : public ReadingHistorySource {
  public:
    explicit HistorySeries(std::string path) : path_(std::move(path)) {}

    // No points (and the reason said once on stderr) when the file cannot be read.
    std::vector<SeriesPoint> PointsBetween(const std::string& sensorKey, std::int64_t fromMs,
                                           std::int64_t toMs) const override;

  private:
    std::string path_;
    mutable std::unique_ptr<HistoryReader> reader_; // opened at the first query
    mutable std::string lastError_;
};
