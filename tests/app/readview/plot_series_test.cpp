// The series a range gives: gaps where readings failed, a reduction that keeps each pixel
// column's lowest and highest point, the range's figures, and the in-memory source's range query.
#include "readings/plot_series.h"
#include "readings/recent_readings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace {

SeriesPoint Good(std::int64_t timeMs, double value) {
    return {timeMs, value, true};
}
SeriesPoint Failed(std::int64_t timeMs) {
    return {timeMs, 0, false};
}

std::vector<std::int64_t> TimesOf(const PlotSegment& segment) {
    std::vector<std::int64_t> times;
    for (const PlotPoint& point : segment) {
        times.push_back(point.timeMs);
    }
    return times;
}

} // namespace

TEST(PlotSegments, FailedReadingsBreakTheLine) {
    const std::vector<SeriesPoint> points = {Good(0, 1), Good(10, 2), Failed(20),
                                             Failed(30), Good(40, 3), Failed(50)};
    // 0 columns and 1000 must agree: with 60 ms over 1000 columns each point has a column of its
    // own, so nothing can be reduced away. The two failures in a row make one gap, and the one at
    // the end adds no empty segment.
    for (int columns : {0, 1000}) {
        const auto segments = PlotSegments(points, 0, 60, columns);
        ASSERT_EQ(segments.size(), 2u) << columns;
        EXPECT_EQ(TimesOf(segments[0]), (std::vector<std::int64_t>{0, 10}));
        EXPECT_EQ(TimesOf(segments[1]), (std::vector<std::int64_t>{40}));
    }
    EXPECT_TRUE(PlotSegments({Failed(0)}, 0, 10, 10).empty());
    EXPECT_TRUE(PlotSegments({}, 0, 10, 10).empty());
}

TEST(PlotSegments, ReductionKeepsEachColumnsLowestAndHighestInTimeOrder) {
    // A week at one point per 5 s, a noisy day curve, a few failures, onto 800 columns.
    const std::int64_t from = 1'700'000'000'000;
    const std::int64_t to = from + 7LL * 24 * 3600 * 1000;
    // A fixed seed gives the same noise on each run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    std::vector<SeriesPoint> points;
    for (std::int64_t t = from; t < to; t += 5000) {
        // Steps are 5000 ms and 7,777,000 is no multiple of that, so the two meet only every
        // 38,885,000 ms: 15 failures in the week.
        if ((t - from) % 7'777'000 == 0 && t != from) {
            points.push_back(Failed(t));
            continue;
        }
        const double day = std::sin(static_cast<double>(t - from) / 86'400'000.0 * 6.283);
        points.push_back(Good(t, 12 + 6 * day + noise(random)));
    }
    const int columns = 800;
    const auto segments = PlotSegments(points, from, to, columns);

    // Expected per column (per line piece): min and max of the good points.
    std::map<int, std::pair<double, double>> expected;
    for (const SeriesPoint& point : points) {
        if (!point.good) {
            continue;
        }
        // The week has 604,800,000 ms, so a column spans 756,000 ms, about 151 readings: 755,000
        // ms after the start is still column 0, 756,000 is column 1. The product exceeds 32 bits
        // and is taken in 64.
        const int column = static_cast<int>((point.timeMs - from) * columns / (to - from));
        // try_emplace leaves an existing entry alone, and the min and max after it change nothing
        // for a new one, so both cases share the same path.
        auto [it, fresh] = expected.try_emplace(column, point.value, point.value);
        it->second.first = std::min(it->second.first, point.value);
        it->second.second = std::max(it->second.second, point.value);
    }
    std::map<int, std::pair<double, double>> drawn;
    std::size_t drawnPoints = 0;
    // One below the start, so a first point at exactly from passes. The strict comparison also
    // catches a point drawn twice, as when a column's lowest and highest are the same one.
    std::int64_t lastTime = from - 1;
    for (const PlotSegment& segment : segments) {
        for (const PlotPoint& point : segment) {
            EXPECT_GT(point.timeMs, lastTime) << "points out of time order";
            lastTime = point.timeMs;
            const int column = static_cast<int>((point.timeMs - from) * columns / (to - from));
            auto [it, fresh] = drawn.try_emplace(column, point.value, point.value);
            it->second.first = std::min(it->second.first, point.value);
            it->second.second = std::max(it->second.second, point.value);
            ++drawnPoints;
        }
    }
    // Exact equality of doubles can be asked for because the reduction must pick points, not
    // compute new values.
    EXPECT_EQ(drawn, expected);
    // Two per column, plus a little for the columns a failure splits.
    EXPECT_LE(drawnPoints, 2u * columns + 2u * 80u);
    EXPECT_GT(segments.size(), 1u);
}

TEST(RangeFigures, GoodPointsOnlyAndFailuresCounted) {
    // (4 - 2 + 7) / 3 = 3; counting the failed point's 0 would give 2.25. Without good points the
    // mean is 0 and not the result of 0 / 0.
    const RangeFigures figures = FiguresOf({Good(0, 4), Failed(1), Good(2, -2), Good(3, 7)});
    EXPECT_EQ(figures.good, 3u);
    EXPECT_EQ(figures.failed, 1u);
    EXPECT_EQ(figures.min, -2);
    EXPECT_EQ(figures.max, 7);
    EXPECT_DOUBLE_EQ(figures.mean, 3);
    const RangeFigures none = FiguresOf({Failed(0)});
    EXPECT_EQ(none.good, 0u);
    EXPECT_EQ(none.mean, 0);
}

TEST(RecentReadings, KeepsTheLastHourAndAnswersRanges) {
    RecentReadings recent(3600 * 1000, 10000);
    for (std::int64_t minute = 0; minute <= 120; ++minute) {
        Reading reading;
        reading.sensorKey = "k";
        reading.timeMs = minute * 60000;
        if (minute % 10 == 5) {
            reading.status = ReadingStatus::Failed;
        } else {
            reading.values.push_back({"temperature", static_cast<double>(minute), "°C"});
        }
        recent.Add(reading);
    }
    const auto all = recent.PointsBetween("k", kEarliestMs, kLatestMs);
    // Age is judged against the newest reading, at minute 120; the one exactly an hour old stays,
    // hence 61 and not 60.
    ASSERT_EQ(all.size(), 61u); // minutes 60..120
    EXPECT_EQ(all.front().timeMs, 60 * 60000);
    EXPECT_FALSE(all[5].good); // minute 65
    // The end is exclusive: minutes 100 to 109, ten points.
    const auto some = recent.PointsBetween("k", 100 * 60000, 110 * 60000);
    ASSERT_EQ(some.size(), 10u);
    EXPECT_EQ(some.back().value, 109);
    EXPECT_TRUE(recent.PointsBetween("other", kEarliestMs, kLatestMs).empty());
}
