// The latest readings of each sensor, kept in memory for a while: the sparklines' last hour, and
// a plot's source when there is no history store. Bounded by age and by count per sensor.
#pragma once

#include "readings/reading.h"
#include "readings/reading_history_source.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

class RecentReadings : public ReadingHistorySource {
  public:
    RecentReadings(std::int64_t keepMs, std::size_t maxPerSensor)
        : keepMs_(keepMs), maxPerSensor_(maxPerSensor) {}

    // Adds the reading's point and drops the sensor's points older than the keep time.
    void Add(const Reading& reading);
    std::vector<SeriesPoint> PointsBetween(const std::string& sensorKey, std::int64_t fromMs,
                                           std::int64_t toMs) const override;

  private:
    std::int64_t keepMs_;
    std::size_t maxPerSensor_;
    std::map<std::string, std::deque<SeriesPoint>> points_;
};

// A reading as a plot point: its headline value, or a gap when it failed or has no value.
SeriesPoint PointOf(const Reading& reading);
