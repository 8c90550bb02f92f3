/*
 * Thins a time-ordered run of points into lines and sums the same points up as figures.
 * PlotSegments walks the points once, finds each good one's column with ColumnOf and lets
 * ColumnExtremes hold that column's low and high. A change of column, a failed point or the end of
 * the input flushes them into the current line. FiguresOf works on the unthinned points, so its
 * mean does not depend on the plot's width.
 */
#include "readings/plot_series.h"

#include <algorithm>

namespace {

// Collects one column's lowest and highest point of the line being drawn.
class ColumnExtremes {
  public:
    void Add(const SeriesPoint& point) {
        const PlotPoint plotted{point.timeMs, point.value};
        // Strict comparisons keep the earliest of equal values, so a flat column holds one point
        // as both low and high and flushes it once.
        if (count_ == 0 || point.value < low_.value) {
            low_ = plotted;
        }
        if (count_ == 0 || point.value > high_.value) {
            high_ = plotted;
        }
        ++count_;
    }
    // Appends the extremes in time order (one point when they are the same) and starts over.
    void FlushInto(PlotSegment& segment) {
        if (count_ == 0) {
            return;
        }
        const bool same = low_.timeMs == high_.timeMs && low_.value == high_.value;
        const PlotPoint& first = low_.timeMs <= high_.timeMs ? low_ : high_;
        const PlotPoint& second = low_.timeMs <= high_.timeMs ? high_ : low_;
        segment.push_back(first);
        if (!same) {
            segment.push_back(second);
        }
        count_ = 0;
    }

  private:
    PlotPoint low_;
    PlotPoint high_;
    std::size_t count_ = 0;
};

// Times outside the range fall into the first or last column instead of being dropped.
int ColumnOf(std::int64_t timeMs, std::int64_t fromMs, std::int64_t toMs, int columns) {
    if (timeMs <= fromMs) {
        return 0;
    }
    if (timeMs >= toMs) {
        return columns - 1;
    }
    // The offset times the columns can pass 64 bits for a long range: work in long double.
    const long double share =
        static_cast<long double>(timeMs - fromMs) / static_cast<long double>(toMs - fromMs);
    // For a range of 0 to 1000 and 100 columns, time 255 gives 0.255 and so column 25. The min
    // keeps the index valid should the share round up to 1.
    return std::min(columns - 1, static_cast<int>(share * columns));
}

} // namespace

std::vector<PlotSegment> PlotSegments(const std::vector<SeriesPoint>& points, std::int64_t fromMs,
                                      std::int64_t toMs, int columns) {
    std::vector<PlotSegment> segments;
    PlotSegment current;
    const auto closeLine = [&] {
        if (!current.empty()) {
            segments.push_back(std::move(current));
            current = PlotSegment();
        }
    };
    // With no columns or an empty range there is no column to compute, so every good point is
    // kept.
    if (columns <= 0 || toMs <= fromMs) {
        for (const SeriesPoint& point : points) {
            if (point.good) {
                current.push_back({point.timeMs, point.value});
            } else {
                closeLine();
            }
        }
        closeLine();
        return segments;
    }
    ColumnExtremes extremes;
    int column = -1;
    for (const SeriesPoint& point : points) {
        if (!point.good) {
            // The flush must come before the line is closed, or the points gathered so far would
            // open the line after the gap.
            extremes.FlushInto(current);
            closeLine();
            continue;
        }
        const int pointColumn = ColumnOf(point.timeMs, fromMs, toMs, columns);
        // Since column starts at -1, the first good point enters here too, with nothing to flush
        // yet.
        if (pointColumn != column) {
            extremes.FlushInto(current);
            column = pointColumn;
        }
        extremes.Add(point);
    }
    extremes.FlushInto(current);
    closeLine();
    return segments;
}

RangeFigures FiguresOf(const std::vector<SeriesPoint>& points) {
    RangeFigures figures;
    double sum = 0;
    for (const SeriesPoint& point : points) {
        if (!point.good) {
            ++figures.failed;
            continue;
        }
        // While good is still 0 the first value is taken as it is, so the initial 0 never competes
        // as a minimum.
        if (figures.good == 0 || point.value < figures.min) {
            figures.min = point.value;
        }
        if (figures.good == 0 || point.value > figures.max) {
            figures.max = point.value;
        }
        sum += point.value;
        ++figures.good;
    }
    if (figures.good > 0) {
        figures.mean = sum / static_cast<double>(figures.good);
    }
    return figures;
}
