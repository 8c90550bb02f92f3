/*
 * Keeps a time-ordered queue of points per sensor key. Add appends and trims at the front, and
 * PointsBetween searches by halving, so each sensor's readings must be added oldest first.
 */
#include "readings/recent_readings.h"

#include <algorithm>

SeriesPoint PointOf(const Reading& reading) {
    SeriesPoint point;
    point.timeMs = reading.timeMs;
    point.good = reading.status == ReadingStatus::Ok && !reading.values.empty();
    point.value = point.good ? reading.values.front().value : 0;
    return point;
}

void RecentReadings::Add(const Reading& reading) {
    std::deque<SeriesPoint>& points = points_[reading.sensorKey];
    points.push_back(PointOf(reading));
    // Age is measured from the new reading, not from a clock: with keepMs_ 1000 and a reading at
    // 5000, points before 4000 go and one at 4000 stays. A sensor that stops reporting keeps its
    // last points.
    const std::int64_t oldestKept = reading.timeMs - keepMs_;
    while (!points.empty() &&
           (points.front().timeMs < oldestKept || points.size() > maxPerSensor_)) {
        points.pop_front();
    }
}

std::vector<SeriesPoint> RecentReadings::PointsBetween(const std::string& sensorKey,
                                                       std::int64_t fromMs,
                                                       std::int64_t toMs) const {
    const auto found = points_.find(sensorKey);
    if (found == points_.end()) {
        return {};
    }
    const auto byTime = [](const SeriesPoint& point, std::int64_t timeMs) {
        return point.timeMs < timeMs;
    };
    const auto& points = found->second;
    const auto first = std::lower_bound(points.begin(), points.end(), fromMs, byTime);
    // Searching for the first point not before toMs leaves toMs itself out; starting at first
    // yields an empty range when toMs is below fromMs.
    const auto last = std::lower_bound(first, points.end(), toMs, byTime);
    return {first, last};
}
