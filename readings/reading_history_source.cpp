/*
 * Supplies the default span query, the default refusal to sum up columns, and the arithmetic that
 * cuts a time range into columns.
 */
#include "readings/reading_history_source.h"

std::optional<SeriesSpan> ReadingHistorySource::SpanOf(const std::string& sensorKey) const {
    const std::vector<SeriesPoint> points = PointsBetween(sensorKey, kEarliestMs, kLatestMs);
    if (points.empty()) {
        return std::nullopt;
    }
    // The two ends are the oldest and newest only because PointsBetween returns its points oldest
    // first.
    return SeriesSpan{.firstMs = points.front().timeMs, .lastMs = points.back().timeMs};
}

std::optional<std::vector<SeriesColumn>>
ReadingHistorySource::ColumnsBetween(const std::string&, std::int64_t, std::int64_t, int) const {
    return std::nullopt;
}

std::int64_t ColumnStartMs(std::int64_t fromMs, std::int64_t toMs, int columns, int index) {
    if (index <= 0 || columns <= 0) {
        return fromMs;
    }
    if (index >= columns) {
        return toMs;
    }
    // The smallest offset t with t * columns / length >= index; the product can pass 64 bits.
    const __int128 length = static_cast<__int128>(toMs) - fromMs;
    // Adding columns - 1 rounds the division up: 10 ms in 3 columns start at offsets 0, 4 and 7.
    const __int128 offset = (length * index + columns - 1) / columns;
    return static_cast<std::int64_t>(fromMs + offset);
}
