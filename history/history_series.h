// A plot's source on the history store: one sensor's points of a time range, read through a
// read-only connection of its own, so the scan's writer is never held up (WAL). A long range is
// summed up per pixel column by SQLite, so a plot of months never reads every reading into memory.
#pragma once

#include "history/history_reader.h"
#include "history/sqlite_handle.h"
#include "readings/reading_history_source.h"

#include <memory>
#include <string>
#include <vector>

class HistorySeries : public ReadingHistorySource {
  public:
    explicit HistorySeries(std::string path);
    ~HistorySeries() override;

    // No points (and the reason said once on stderr) when the file cannot be read.
    std::vector<SeriesPoint> PointsBetween(const std::string& sensorKey, std::int64_t fromMs,
                                           std::int64_t toMs) const override;
    // Two look-ups in the sensor's time index.
    std::optional<SeriesSpan> SpanOf(const std::string& sensorKey) const override;
    // One aggregate over each column's rows; a column with a failed reading is read point by
    // point, so the line breaks where it did. A long range is cut into parts read at once on
    // connections of their own (the rows are the cost: one table look-up each). No columns when
    // the file cannot be read.
    std::optional<std::vector<SeriesColumn>> ColumnsBetween(const std::string& sensorKey,
                                                            std::int64_t fromMs, std::int64_t toMs,
                                                            int columns) const override;

  private:
    struct Part; // a connection of its own with the statements a part of a range needs
    // The reader (which checks the file) and a connection for the look-ups, opened at the first
    // query; false (said once) when the file cannot be read.
    bool Open() const;
    // At least `count` parts opened; false (said) when one cannot be.
    bool OpenParts(std::size_t count) const;
    void Say(const std::string& error) const;
    // The sensor's row id; -1 when it has none.
    std::int64_t SensorId(const std::string& sensorKey) const;

    std::string path_;
    mutable std::unique_ptr<HistoryReader> reader_;
    mutable SqliteDb db_;
    mutable std::vector<std::unique_ptr<Part>> parts_; // opened at the first long range
    mutable std::string lastError_;
};
