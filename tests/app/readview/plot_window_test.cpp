// The plot window over a source of points: what a range draws (gaps, reduction to the pixel
// columns), zoom to a span, the figures, and the CSV export of the shown range.
#include "app/readview/plot_window.h"

#include <QComboBox>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Handed to the window as its present, so the ranges do not depend on the real clock.
constexpr std::int64_t kNowMs = 1'709'280'000'000;

// Ranges are half-open, fromMs in and toMs out, and the points come back in the order stored, so a
// test must fill them in time order. Any key but "k" gets nothing.
class FixedSource : public ReadingHistorySource {
  public:
    std::vector<SeriesPoint> PointsBetween(const std::string& key, std::int64_t fromMs,
                                           std::int64_t toMs) const override {
        ++queries;
        std::vector<SeriesPoint> shown;
        for (const SeriesPoint& point : points) {
            if (key == "k" && point.timeMs >= fromMs && point.timeMs < toMs) {
                shown.push_back(point);
            }
        }
        return shown;
    }
    std::vector<SeriesPoint> points;
    mutable int queries = 0;
};

std::size_t PointCount(const std::vector<std::vector<QPointF>>& lines) {
    std::size_t count = 0;
    for (const auto& line : lines) {
        count += line.size();
    }
    return count;
}

} // namespace

TEST(PlotWindow, RangesDrawReducedLinesWithGapsAndZoomDrawsFiner) {
    FixedSource source;
    // Two days at one reading per 5 s; a failed hour in the middle of the last day.
    for (std::int64_t t = kNowMs - 2 * 86'400'000LL; t <= kNowMs; t += 5000) {
        // Both ends are strict, so the hour has 720 - 1 = 719 failed readings, the figure checked
        // below. The values run from 0 to 99 every 500 s, which fixes min and max for the day.
        const bool failed = t > kNowMs - 10 * 3'600'000LL && t < kNowMs - 9 * 3'600'000LL;
        source.points.push_back({t, double((t / 5000) % 100), !failed});
    }
    PlotWindow plot(source, "k", QStringLiteral("Outdoor"), QStringLiteral("°C"), kNowMs);
    plot.resize(800, 400);

    plot.ShowRange(PlotWindow::Range::Hour);
    auto lines = plot.DrawnLines();
    ASSERT_EQ(lines.size(), 1u);
    // An hour at 5 s has 720 steps and so at most 721 readings with both ends, including the one
    // at kNowMs.
    EXPECT_LE(PointCount(lines), 721u);
    EXPECT_EQ(lines[0].back().x(), double(kNowMs));

    plot.ShowRange(PlotWindow::Range::Day);
    lines = plot.DrawnLines();
    EXPECT_EQ(lines.size(), 2u) << "the failed hour is a gap";
    // 17,280 readings drawn as at most two per column of a narrow plot.
    EXPECT_LT(PointCount(lines), 2000u);
    EXPECT_TRUE(plot.FiguresText().contains(QStringLiteral("min 0  max 99")))
        << plot.FiguresText().toStdString();
    EXPECT_TRUE(plot.FiguresText().contains(QStringLiteral("719 failed")))
        << plot.FiguresText().toStdString();

    plot.ShowRange(PlotWindow::Range::All);
    EXPECT_EQ(plot.ShownFromMs(), source.points.front().timeMs);

    // A zoom onto two minutes draws every reading of them.
    plot.ShowSpan(kNowMs - 120'000, kNowMs - 60'000);
    lines = plot.DrawnLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(PointCount(lines), 12u);
}

TEST(PlotWindow, ExportsTheShownRangeAsCsv) {
    FixedSource source;
    source.points = {{kNowMs - 10'000, 1.5, true}, {kNowMs - 5000, 0, false}, {kNowMs, -2, true}};
    PlotWindow plot(source, "k", QStringLiteral("Office"), QStringLiteral("°C"), kNowMs);
    plot.ShowRange(PlotWindow::Range::Hour);
    // Needs XDG_CONFIG_HOME to name an existing folder the test can write to.
    const QString path =
        QString::fromLocal8Bit(getenv("XDG_CONFIG_HOME")) + QStringLiteral("/shown.csv");
    ASSERT_TRUE(plot.ExportCsv(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The failed reading keeps its row with an empty value; its stored 0 must not look like a
    // measurement.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("time,value,status\n"
                             "2024-03-01T07:59:50.000Z,1.5,ok\n"
                             "2024-03-01T07:59:55.000Z,,failed\n"
                             "2024-03-01T08:00:00.000Z,-2,ok\n"));
    EXPECT_FALSE(plot.ExportCsv(QStringLiteral("/nonexistent-folder/x.csv")));
    const QString png =
        QString::fromLocal8Bit(getenv("XDG_CONFIG_HOME")) + QStringLiteral("/plot.png");
    EXPECT_TRUE(plot.ExportPng(png));
    EXPECT_TRUE(QFile::exists(png));
}

TEST(PlotWindow, OpensOnTheShortestRangeThatHoldsTheDataWithTheAxisOnTheData) {
    const struct {
        const char* what;
        std::int64_t spanMs;
        int range; // index in the range box: hour, day, week, all
        std::int64_t shownFromMs;
    } cases[] = {
        {"40 s of a new run", 40'000, 0, kNowMs - 60'000}, // a minute at the least
        {"five hours", 5 * 3'600'000LL, 1, kNowMs - 5 * 3'600'000LL},
        {"three days", 3 * 86'400'000LL, 2, kNowMs - 3 * 86'400'000LL},
        {"ten days", 10 * 86'400'000LL, 3, kNowMs - 10 * 86'400'000LL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FixedSource source;
        // Eight steps over the span give nine readings, and each span divides by 8, so the last
        // falls exactly on kNowMs.
        for (std::int64_t t = kNowMs - c.spanMs; t <= kNowMs; t += c.spanMs / 8) {
            source.points.push_back({t, 12.5, true}); // a constant sensor, nine readings
        }
        PlotWindow plot(source, "k", QStringLiteral("Cellar"), QStringLiteral("°C"), kNowMs);
        plot.SetResolution(0.0625);
        // findChild returns the first combo box it meets, so the range box has to be that one.
        EXPECT_EQ(plot.findChild<QComboBox*>()->currentIndex(), c.range);
        // Five hours select the day range, but the axis starts at the first reading and not 24
        // hours back; 40 s are widened to a minute.
        EXPECT_EQ(plot.ShownFromMs(), c.shownFromMs);
        // The end is exclusive, so one millisecond more keeps the reading at kNowMs inside.
        EXPECT_EQ(plot.ShownToMs(), kNowMs + 1) << "never past the last reading";
        EXPECT_EQ(PointCount(plot.DrawnLines()), 9u);
        EXPECT_TRUE(plot.FiguresText().startsWith(QStringLiteral("min 12.5  max 12.5  mean 12.5 ")))
            << plot.FiguresText().toStdString();
    }
}

TEST(PlotWindow, FiguresAreGivenToTheSensorsResolution) {
    FixedSource source;
    source.points = {{kNowMs - 20'000, 12.5625, true},
                     {kNowMs - 10'000, 12.6875, true},
                     {kNowMs, 12.75, true},
                     {kNowMs - 5000, 0, false}};
    // The failed reading is listed last but lies 5 s before the end, and FixedSource does not
    // sort.
    std::sort(source.points.begin(), source.points.end(),
              [](const SeriesPoint& a, const SeriesPoint& b) { return a.timeMs < b.timeMs; });
    PlotWindow plot(source, "k", QStringLiteral("Cellar"), QStringLiteral("°C"), kNowMs);
    // The mean is 38 / 3 = 12.6667. Min and max follow the resolution: 0 leaves 12.5625 as it is,
    // 0.0625 gives two decimals, and 1 gives none, so 12.5625 becomes 13. With a resolution set
    // the mean gets one decimal more than they do: 12.667 and 12.7.
    const struct {
        double resolution;
        const char* figures;
    } cases[] = {
        {0, "min 12.5625  max 12.75  mean 12.6667 °C"},
        {0.0625, "min 12.56  max 12.75  mean 12.667 °C"},
        {1, "min 13  max 13  mean 12.7 °C"},
    };
    for (const auto& c : cases) {
        plot.SetResolution(c.resolution);
        EXPECT_TRUE(plot.FiguresText().startsWith(QString::fromUtf8(c.figures)))
            << c.resolution << ": " << plot.FiguresText().toStdString();
    }
}

TEST(PlotWindow, ExportNamesGetTheirSuffix) {
    const struct {
        const char* given;
        const char* saved;
    } cases[] = {
        {"/tmp/day", "/tmp/day.csv"},
        {"/tmp/day.csv", "/tmp/day.csv"},
        {"/tmp/day.CSV", "/tmp/day.CSV"},
        {"/tmp/day.txt", "/tmp/day.txt"}, // a suffix the person chose stays
        {"/tmp/v1.2/day", "/tmp/v1.2/day.csv"},
        {"", ""}, // the dialog was cancelled
    };
    // Only the part after the last slash is searched for a suffix, so the dot in v1.2 does not
    // count; an empty name stays empty instead of becoming .csv.
    for (const auto& c : cases) {
        EXPECT_EQ(WithSuffix(QString::fromUtf8(c.given), QStringLiteral("csv")),
                  QString::fromUtf8(c.saved));
    }
}
