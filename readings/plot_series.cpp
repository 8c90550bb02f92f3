/*
 * Reduces a time-ordered range of points to lines for drawing and to summary figures. PlotSegments
 * walks the points once, gathering each pixel column in a ColumnExtremes and flushing it into the
 * open line when the column changes, a reading fails or the points end. FiguresOf sums up the same
 * kind of points, and Merged combines two such results without going back to the points.
 */
#include "readings/plot_series.h"

#include <algorithm>

namespace {

// Collects one column's lowest and highest point of the line being drawn.
class ColumnExtremes {
  public:
    void Add(const SeriesPoint& point) {
        const PlotPoint plotted{point.timeMs, point.value};
        // The strict comparisons keep the earliest of equal values, so a flat column has one point
        // as both low and high and is drawn once.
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
        // Values 3, 9, 1, 4 in one column come out as 9 and then 1, in the order they occurred.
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

// Times outside the range are clamped to the first or last column, not dropped. With a range of 0
// to 1000 and 4 columns, 250 falls in column 1 and 999 in column 3.
int ColumnOf(std::int64_t timeMs, std::int64_t fromMs, std::int64_t toMs, int columns) {
    if (timeMs <= fromMs) {
        return 0;
    }
    if (timeMs >= toMs) {
        return columns - 1;
    }
    // The offset times the columns can pass 64 bits for a long range; exact, so that a column
    // starts where ColumnStartMs says (a store sums up the same columns).
    const __int128 offset = static_cast<__int128>(timeMs) - fromMs;
    const __int128 length = static_cast<__int128>(toMs) - fromMs;
    return std::min(columns - 1, static_cast<int>(offset * columns / length));
}

} // namespace

std::vector<PlotSegment> PlotSegments(const std::vector<SeriesPoint>& points, std::int64_t fromMs,
                                      std::int64_t toMs, int columns) {
    std::vector<PlotSegment> segments;
    PlotSegment current;
    const auto closeLine = [&] {
        // Failed points in a row must not produce empty lines.
        if (!current.empty()) {
            segments.push_back(std::move(current));
            current = PlotSegment();
        }
    };
    // Without usable columns nothing is thinned: each good point is kept and failed ones still
    // break the line.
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
    // No point has column -1, so the first good one sets the column.
    int column = -1;
    for (const SeriesPoint& point : points) {
        if (!point.good) {
            // The pending extremes belong to the line that ends here, so they must be flushed
            // before it is closed.
            extremes.FlushInto(current);
            closeLine();
            continue;
        }
        const int pointColumn = ColumnOf(point.timeMs, fromMs, toMs, columns);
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
        // The first good point sets both limits, whatever the initial values; with no good point
        // min, max and mean stay as initialised.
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

RangeFigures Merged(const RangeFigures& a, const RangeFigures& b) {
    if (a.good == 0 || b.good == 0) {
        // A side without good points adds only its failures, since its min, max and mean describe
        // nothing.
        RangeFigures merged = a.good == 0 ? b : a;
        merged.failed = a.failed + b.failed;
        return merged;
    }
    // Each mean is weighted by its share of good points: 2 points averaging 10 and 6 averaging 20
    // give 2.5 + 15 = 17.5.
    const double good = static_cast<double>(a.good + b.good);
    return RangeFigures{.good = a.good + b.good,
                        .failed = a.failed + b.failed,
                        .min = std::min(a.min, b.min),
                        .max = std::max(a.max, b.max),
                        .mean = a.mean * (static_cast<double>(a.good) / good) +
                                b.mean * (static_cast<double>(b.good) / good)};
}
