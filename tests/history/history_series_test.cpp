// A plot's source on a real store: a range summed up per column by SQLite (readings at the
// columns' edges, failed readings, other sensors, a range cut into parts read at once), and the
// sensor's span.
#include "history/history_series.h"
#include "history/history_store.h"
#include "readings/plot_series.h"
#include "tests/support/pass_feed.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kStart = 1709280000000; // 2024-03-01T08:00:00Z
const std::string kKey = "44454D4F01-D6000000004711A2-temperature";

// One reading of `key` a pass; nullopt: a failed one.
struct Written {
    std::int64_t timeMs;
    std::optional<double> value;
    std::string key = kKey;
};

class HistorySeriesTest : public ::testing::Test {
  protected:
    std::string Store(const std::vector<Written>& readings) {
        const std::string path = scratch_.File("h.sqlite");
        std::string error;
        auto store = HistoryStore::Open(path, 3650, &error);
        EXPECT_NE(store, nullptr) << error;
        for (const Written& w : readings) {
            Reading r;
            r.timeMs = w.timeMs;
            r.clusterId = "44454D4F01";
            r.clusterRev = 1;
            r.sensorKey = w.key;
            r.description = "Office";
            r.kind = ReadingKind::Temperature;
            if (w.value) {
                r.values.push_back({"temperature", *w.value, "°C"});
            } else {
                r.status = ReadingStatus::Failed;
                r.reason = "no answer";
            }
            Feed(*store).Accept(r);
            Feed(*store).PassEnded(w.timeMs);
        }
        return path;
    }
    ScratchFolder scratch_{"tressel-series"};
};

struct ExpectedColumn {
    std::int64_t fromMs, toMs; // after kStart
    std::size_t good, failed;
    double min, max, mean;
    std::vector<SeriesPoint> points; // times after kStart
};

void ExpectColumns(const std::vector<SeriesColumn>& got, const std::vector<ExpectedColumn>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].fromMs - kStart, want[i].fromMs);
        EXPECT_EQ(got[i].toMs - kStart, want[i].toMs);
        EXPECT_EQ(got[i].figures.good, want[i].good);
        EXPECT_EQ(got[i].figures.failed, want[i].failed);
        EXPECT_EQ(got[i].figures.min, want[i].min);
        EXPECT_EQ(got[i].figures.max, want[i].max);
        EXPECT_DOUBLE_EQ(got[i].figures.mean, want[i].mean);
        ASSERT_EQ(got[i].points.size(), want[i].points.size());
        for (std::size_t p = 0; p < want[i].points.size(); ++p) {
            EXPECT_EQ(got[i].points[p].timeMs - kStart, want[i].points[p].timeMs);
            EXPECT_EQ(got[i].points[p].good, want[i].points[p].good);
            if (want[i].points[p].good) {
                EXPECT_EQ(got[i].points[p].value, want[i].points[p].value);
            }
        }
    }
}

} // namespace

TEST_F(HistorySeriesTest, ColumnsHoldTheirEdgesFailedReadingsAndOnlyTheirSensor) {
    const std::string path = Store({
        {kStart - 1, -100},                // before the range
        {kStart, 1},                       // a column's first moment
        {kStart + 40, 50, "other-sensor"}, // not this sensor's
        {kStart + 99, 5},                  // its last
        {kStart + 100, 3},                 // the next column's first
        {kStart + 220, 2},
        {kStart + 250, std::nullopt}, // failed: the column is given point by point
        {kStart + 280, 4},
        {kStart + 333, 6},    // the last moment of a third of the range
        {kStart + 334, 8},    // the first of the next
        {kStart + 999, 7},    // the range's last moment
        {kStart + 1000, 100}, // its end, not in it
    });
    const HistorySeries series(path);
    const auto tenths = series.ColumnsBetween(kKey, kStart, kStart + 1000, 10);
    ASSERT_TRUE(tenths);
    ExpectColumns(*tenths,
                  {
                      {0, 100, 2, 0, 1, 5, 3, {{0, 1, true}, {99, 5, true}}},
                      {100, 200, 1, 0, 3, 3, 3, {{100, 3, true}}},
                      {200, 300, 2, 1, 2, 4, 3, {{220, 2, true}, {250, 0, false}, {280, 4, true}}},
                      {300, 400, 2, 0, 6, 8, 7, {{333, 6, true}, {334, 8, true}}},
                      {900, 1000, 1, 0, 7, 7, 7, {{999, 7, true}}},
                  });
    // Columns of unequal length: where each starts is where a plot's pixel column starts.
    const auto thirds = series.ColumnsBetween(kKey, kStart, kStart + 1000, 3);
    ASSERT_TRUE(thirds);
    ASSERT_EQ(thirds->size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((*thirds)[i].fromMs, ColumnStartMs(kStart, kStart + 1000, 3, i));
        EXPECT_EQ((*thirds)[i].toMs, ColumnStartMs(kStart, kStart + 1000, 3, i + 1));
    }
    EXPECT_EQ((*thirds)[0].toMs - kStart, 334);
    EXPECT_EQ((*thirds)[0].figures.good, 6u);
    EXPECT_EQ((*thirds)[0].figures.failed, 1u);
    EXPECT_EQ((*thirds)[0].figures.max, 6) << "333 is the first third's";
    EXPECT_EQ((*thirds)[1].figures.min, 8) << "334 the second's";
    EXPECT_EQ((*thirds)[2].figures.good, 1u);
    const auto high =
        PlotSegments({{kStart + 333, 1, true}, {kStart + 334, 1, true}}, kStart, kStart + 1000, 3);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0].size(), 2u) << "333 and 334 lie in different columns for the plot too";

    const struct {
        const char* what;
        std::string key;
        std::string path;
    } empty[] = {
        {"a sensor without readings", "no-such-sensor", path},
        {"a missing file", kKey, scratch_.File("missing.sqlite")},
    };
    for (const auto& c : empty) {
        SCOPED_TRACE(c.what);
        const HistorySeries other(c.path);
        const auto columns = other.ColumnsBetween(c.key, kStart, kStart + 1000, 10);
        ASSERT_TRUE(columns) << "none, not a reason to read every point instead";
        EXPECT_TRUE(columns->empty());
        EXPECT_FALSE(other.SpanOf(c.key));
    }
    const auto span = series.SpanOf(kKey);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->firstMs, kStart - 1);
    EXPECT_EQ(span->lastMs, kStart + 1000);
}

// Three days at a reading a minute, a failed one now and then, summed up in many columns (read
// in parts at once): each column's figures are its points', and the lines drawn from the columns
// break where those drawn from the points do and span the same values.
TEST_F(HistorySeriesTest, ALongRangeInPartsGivesWhatItsPointsGive) {
    std::vector<Written> readings;
    for (std::int64_t i = 0; i < 3 * 1440; ++i) {
        const double value = std::round(20 + 5 * std::sin(i / 50.0) + (i * 7919 % 13) * 0.25);
        readings.push_back(
            {kStart + i * 60'000, i % 397 == 100 ? std::nullopt : std::optional<double>(value)});
    }
    const std::string path = Store(readings);
    const HistorySeries series(path);
    const std::int64_t to = kStart + 3 * 86'400'000LL;
    const auto columns = series.ColumnsBetween(kKey, kStart, to, 1000);
    ASSERT_TRUE(columns);
    ASSERT_EQ(columns->size(), 1000u) << "every column holds a reading";
    std::vector<SeriesPoint> fromColumns;
    for (const SeriesColumn& column : *columns) {
        const RangeFigures want = FiguresOf(series.PointsBetween(kKey, column.fromMs, column.toMs));
        EXPECT_EQ(column.figures.good, want.good);
        EXPECT_EQ(column.figures.failed, want.failed);
        EXPECT_EQ(column.figures.min, want.min);
        EXPECT_EQ(column.figures.max, want.max);
        EXPECT_NEAR(column.figures.mean, want.mean, 1e-9);
        fromColumns.insert(fromColumns.end(), column.points.begin(), column.points.end());
    }
    const std::vector<SeriesPoint> points = series.PointsBetween(kKey, kStart, to);
    const auto drawn = PlotSegments(fromColumns, kStart, to, 250);
    const auto want = PlotSegments(points, kStart, to, 250);
    ASSERT_EQ(drawn.size(), want.size());
    ASSERT_EQ(want.size(), 12u) << "11 failed readings break the line";
    const auto low = [](const PlotPoint& a, const PlotPoint& b) { return a.value < b.value; };
    const auto pixel = [to](const PlotPoint& p) {
        return (p.timeMs - kStart) * 250 / (to - kStart);
    };
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        // A column's extremes are drawn at its first and last reading: the same pixels.
        EXPECT_EQ(pixel(drawn[i].front()), pixel(want[i].front()));
        EXPECT_EQ(pixel(drawn[i].back()), pixel(want[i].back()));
        EXPECT_EQ(std::min_element(drawn[i].begin(), drawn[i].end(), low)->value,
                  std::min_element(want[i].begin(), want[i].end(), low)->value);
        EXPECT_EQ(std::max_element(drawn[i].begin(), drawn[i].end(), low)->value,
                  std::max_element(want[i].begin(), want[i].end(), low)->value);
    }
}
