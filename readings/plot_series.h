// What a plot draws from a range of points: lines broken where readings failed, thinned to at
// most two points per pixel column (that column's lowest and highest, in time order) so a week
// draws as fast as an hour, and the range's figures.
#pragma once

#include "readings/reading_history_source.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct PlotPoint {
    std::int64_t timeMs = 0;
    double value = 0;
};
// A run of good readings with no failed one between them: drawn as one line.
using PlotSegment = std::vector<PlotPoint>;

// The lines of `points` (oldest first), each failed point a break; with `columns` > 0 each line
// keeps per pixel column of [fromMs, toMs) only its lowest and highest point. A column's points
// stay in time order; a failed point inside a column still breaks the line there.
std::vector<PlotSegment> PlotSegments(const std::vector<SeriesPoint>& points, std::int64_t fromMs,
                                      std::int64_t toMs, int columns);

RangeFigures FiguresOf(const std::vector<SeriesPoint>& points);
// The figures of two ranges together.
RangeFigures Merged(const RangeFigures& a, const RangeFigures& b);
