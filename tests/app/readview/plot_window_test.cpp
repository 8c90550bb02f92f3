// The plot window over a source of points: what a range draws (gaps, reduction to the pixel
// columns), zoom to a span, the figures, and the CSV export of the shown range; over a real
// store, what it reads for a range.
#include "app/readview/plot_window.h"
#include "history/history_series.h"
#include "history/history_store.h"
#include "tests/support/pass_feed.h"
#include "tests/support/scratch_folder.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLineSeries>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// 2024-03-01 08:00:00 UTC in milliseconds, as the expected CSV texts show. It is a multiple of the
// 5 s, 2 min and 10 min steps used below, so the loops that count up to it land exactly on it.
constexpr std::int64_t kNowMs = 1'709'280'000'000;

// Holds the points of the one key "k" in memory. SpanOf and ColumnsBetween are left to the base
// class, so a plot over this source works from points; a later test uses it as the yardstick for a
// plot that reads columns from a store.
class FixedSource : public ReadingHistorySource {
  public:
    std::vector<SeriesPoint> PointsBetween(const std::string& key, std::int64_t fromMs,
                                           std::int64_t toMs) const override {
        ++queries;
        std::vector<SeriesPoint> shown;
        for (const SeriesPoint& point : points) {
            // The range is half open: a point at toMs is left out. To get the reading at kNowMs a
            // plot has to ask up to kNowMs + 1.
            if (key == "k" && point.timeMs >= fromMs && point.timeMs < toMs) {
                shown.push_back(point);
            }
        }
        return shown;
    }
    std::vector<SeriesPoint> points;
    mutable int queries = 0;
};

// Adds up the points over the separate lines into which gaps split a curve.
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
        // Both ends are excluded, so the hour holds 3600 / 5 - 1 = 719 failed points, the number
        // the figures must show.
        const bool failed = t > kNowMs - 10 * 3'600'000LL && t < kNowMs - 9 * 3'600'000LL;
        // The value runs from 0 to 99 and starts again every 500 s, so a day contains both
        // extremes many times and a reduction that lost peaks would show in min and max.
        source.points.push_back({t, double((t / 5000) % 100), !failed});
    }
    PlotWindow plot(source, "k", QStringLiteral("Outdoor"), QStringLiteral("°C"), kNowMs);
    plot.resize(800, 400);

    plot.ShowRange(PlotWindow::Range::Hour);
    auto lines = plot.DrawnLines();
    ASSERT_EQ(lines.size(), 1u);
    // An hour at 5 s is 720 steps, so 721 points with both ends counted.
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
    // The whole range starts at the first point of the source, two days back.
    EXPECT_EQ(plot.ShownFromMs(), source.points.front().timeMs);

    // A zoom onto two minutes draws every reading of them.
    plot.ShowSpan(kNowMs - 120'000, kNowMs - 60'000);
    lines = plot.DrawnLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(PointCount(lines), 12u);
}

TEST(PlotWindow, ExportsTheShownRangeAsCsv) {
    FixedSource source;
    // The failed point carries a 0, which must not reach the file as a measured value: its line
    // has an empty value field, but keeps its unit and the status "failed".
    source.points = {{kNowMs - 10'000, 1.5, true}, {kNowMs - 5000, 0, false}, {kNowMs, -2, true}};
    PlotWindow plot(source, "k", QStringLiteral("Office"), QStringLiteral("°C"), kNowMs);
    plot.ShowRange(PlotWindow::Range::Hour);
    // The tests write their files below XDG_CONFIG_HOME, so the environment they run in must set
    // it to an existing folder that can be written to.
    const QString path =
        QString::fromLocal8Bit(getenv("XDG_CONFIG_HOME")) + QStringLiteral("/shown.csv");
    ASSERT_TRUE(plot.ExportCsv(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("time,sensor,name,value,unit,status\n"
                             "2024-03-01T07:59:50.000Z,k,Office,1.5,°C,ok\n"
                             "2024-03-01T07:59:55.000Z,k,Office,,°C,failed\n"
                             "2024-03-01T08:00:00.000Z,k,Office,-2,°C,ok\n"));
    // A file that cannot be created is reported by the return value.
    EXPECT_FALSE(plot.ExportCsv(QStringLiteral("/nonexistent-folder/x.csv")));
    const QString png =
        QString::fromLocal8Bit(getenv("XDG_CONFIG_HOME")) + QStringLiteral("/plot.png");
    EXPECT_TRUE(plot.ExportPng(png));
    EXPECT_TRUE(QFile::exists(png));
}

namespace {

// Points of several sensors, by key.
class KeyedSource : public ReadingHistorySource {
  public:
    std::vector<SeriesPoint> PointsBetween(const std::string& key, std::int64_t fromMs,
                                           std::int64_t toMs) const override {
        std::vector<SeriesPoint> shown;
        // find and not operator[], which would insert the missing key and cannot be called in a
        // const method. An unknown key gives an empty list.
        const auto found = points.find(key);
        if (found != points.end()) {
            for (const SeriesPoint& point : found->second) {
                if (point.timeMs >= fromMs && point.timeMs < toMs) {
                    shown.push_back(point);
                }
            }
        }
        return shown;
    }
    std::map<std::string, std::vector<SeriesPoint>> points;
};

} // namespace

// Lines are ordered by time, and at the same time by the order in which the sensors were added:
// "in" before "out" at 07:59:50, "out" before "hum" at 07:59:55. A sensor without a reading at
// some time gets no line for it.
TEST(PlotWindow, APlotOfSeveralSensorsExportsAndNamesEachOfThem) {
    KeyedSource source;
    source.points["in"] = {{kNowMs - 10'000, 20.5, true}, {kNowMs, 21, true}};
    source.points["out"] = {{kNowMs - 10'000, -3, true}, {kNowMs - 5000, 0, false}};
    source.points["hum"] = {{kNowMs - 5000, 55, true}};
    PlotWindow plot(source, "in", QStringLiteral("Indoor"), QStringLiteral("°C"), kNowMs);
    ASSERT_TRUE(
        plot.AddSensor("out", QStringLiteral("Outdoor, north"), QStringLiteral("°C"), false));
    ASSERT_TRUE(plot.AddSensor("hum", QStringLiteral("Humidity"), QStringLiteral("%"), false));
    plot.ShowRange(PlotWindow::Range::Hour);

    const QString path =
        QString::fromLocal8Bit(getenv("XDG_CONFIG_HOME")) + QStringLiteral("/several.csv");
    ASSERT_TRUE(plot.ExportCsv(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One time line; a name with a comma quoted.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("time,sensor,name,value,unit,status\n"
                             "2024-03-01T07:59:50.000Z,in,Indoor,20.5,°C,ok\n"
                             "2024-03-01T07:59:50.000Z,out,\"Outdoor, north\",-3,°C,ok\n"
                             "2024-03-01T07:59:55.000Z,out,\"Outdoor, north\",,°C,failed\n"
                             "2024-03-01T07:59:55.000Z,hum,Humidity,55,%,ok\n"
                             "2024-03-01T08:00:00.000Z,in,Indoor,21,°C,ok\n"));

    // With several sensors the figures have one line for each, in the order of adding and led by
    // its name. A plot of one sensor starts with "min" directly, as the other tests expect.
    const QStringList figures = plot.FiguresText().split(QLatin1Char('\n'));
    ASSERT_EQ(figures.size(), 3) << plot.FiguresText().toStdString();
    EXPECT_TRUE(figures[0].startsWith(QStringLiteral("Indoor: min 20.5  max 21")))
        << figures[0].toStdString();
    // The failed point's 0 would make the maximum 0 if it were counted; it shows only in the
    // number of failed readings.
    EXPECT_TRUE(figures[1].startsWith(QStringLiteral("Outdoor, north: min -3  max -3")))
        << figures[1].toStdString();
    EXPECT_TRUE(figures[1].endsWith(QStringLiteral("1 failed"))) << figures[1].toStdString();
    EXPECT_TRUE(figures[2].contains(QStringLiteral("55 %"))) << figures[2].toStdString();
}

TEST(PlotWindow, TimeAxisLabelsNeverReadTheSame) {
    // Labels spread evenly over the span, in the format chosen for it, are all different.
    const std::int64_t spans[] = {
        3'000,          60'000,           4 * 60'000,       3'600'000,
        86'400'000 + 1, 2 * 86'400'000LL, 7 * 86'400'000LL, 90 * 86'400'000LL};
    // Starts on and off a whole minute.
    const std::int64_t starts[] = {kNowMs, kNowMs + 37'123};
    for (const std::int64_t span : spans) {
        for (const int ticks : {2, 5, 7}) {
            for (const std::int64_t start : starts) {
                const QString format = TimeAxisFormat(span, ticks);
                QStringList labels;
                for (int i = 0; i < ticks; ++i) {
                    // Divides by ticks - 1 so that the first label falls on the start and the last
                    // on the end: 60 s with 5 labels gives 0, 15, 30, 45 and 60 s.
                    labels << QDateTime::fromMSecsSinceEpoch(start + span * i / (ticks - 1))
                                  .toString(format);
                }
                // removeDuplicates returns how many entries it dropped, so 0 means that the labels
                // all differ.
                EXPECT_EQ(labels.removeDuplicates(), 0)
                    << span << " ms, " << ticks << " labels: " << labels.join(' ').toStdString();
            }
        }
    }
}

TEST(PlotWindow, OpensOnTheShortestRangeThatHoldsTheDataWithTheAxisOnTheData) {
    const struct {
        const char* what;
        std::int64_t spanMs;
        int range; // index in the range box: hour, day, week, all
        // Where the axis starts. It follows the first reading and not the full length of the
        // range: five hours of data select "day", yet the axis begins five hours back.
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
        // Each span divides evenly by 8, so the loop ends exactly on kNowMs and makes nine points:
        // for 40 s, one every 5 s.
        for (std::int64_t t = kNowMs - c.spanMs; t <= kNowMs; t += c.spanMs / 8) {
            source.points.push_back({t, 12.5, true}); // a constant sensor, nine readings
        }
        PlotWindow plot(source, "k", QStringLiteral("Cellar"), QStringLiteral("°C"), kNowMs);
        plot.SetResolution(0.0625);
        // Takes the first combo box found in the window, so another one placed before the range
        // box would break this check.
        EXPECT_EQ(plot.findChild<QComboBox*>()->currentIndex(), c.range);
        EXPECT_EQ(plot.ShownFromMs(), c.shownFromMs);
        // The end of the shown span is exclusive; 1 ms past the last reading is the least that
        // still includes it.
        EXPECT_EQ(plot.ShownToMs(), kNowMs + 1) << "never past the last reading";
        EXPECT_EQ(PointCount(plot.DrawnLines()), 9u);
        // The space after the mean is part of the check: 12.5 must not be padded to 12.50 because
        // of the finer resolution.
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
    // The failed point is written last but lies 5 s before the end. The source returns its points
    // as they are stored, so they are put into time order first.
    std::sort(source.points.begin(), source.points.end(),
              [](const SeriesPoint& a, const SeriesPoint& b) { return a.timeMs < b.timeMs; });
    PlotWindow plot(source, "k", QStringLiteral("Cellar"), QStringLiteral("°C"), kNowMs);
    // Min and max get as many decimals as the resolution calls for, the mean one more. The three
    // good values add up to 38, so the mean is 12.6667: 12.667 beside 12.56 at 0.0625, and 12.7
    // beside 13 at 1. Resolution 0 sets no such limit. The failed 0 counts in none of them.
    const struct {
        double resolution;
        const char* figures;
    } cases[] = {
        {0, "min 12.5625  max 12.75  mean 12.6667 °C"},
        {0.0625, "min 12.56  max 12.75  mean 12.667 °C"},
        {1, "min 13  max 13  mean 12.7 °C"},
    };
    for (const auto& c : cases) {
        // Changes the resolution on the open plot; the figures must follow without the range being
        // shown again.
        plot.SetResolution(c.resolution);
        EXPECT_TRUE(plot.FiguresText().startsWith(QString::fromUtf8(c.figures)))
            << c.resolution << ": " << plot.FiguresText().toStdString();
    }
}

// Only a dot in the last part of the path counts as the start of a suffix, so the folder "v1.2"
// does not keep "day" from getting its ".csv". The case of a given suffix is kept, and an empty
// name stays empty so that the caller can still tell a cancelled dialog.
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
    for (const auto& c : cases) {
        EXPECT_EQ(WithSuffix(QString::fromUtf8(c.given), QStringLiteral("csv")),
                  QString::fromUtf8(c.saved));
    }
}

TEST(PlotWindow, ExportProposesAFileNameOfTheSensorAndTheSpan) {
    // Formatted in local time, like the name under test, so the result does not depend on the time
    // zone of the machine.
    const QString when =
        QDateTime::fromMSecsSinceEpoch(kNowMs).toString(QStringLiteral("yyyyMMdd-HHmm"));
    const struct {
        const char* key;
        const char* name; // with the time put in for %1
    } cases[] = {
        {"0A1B-temp_2", "tressel-0A1B-temp_2-%1.csv"},
        {"../../etc/x y", "tressel-______etc_x_y-%1.csv"}, // never a path elsewhere
        {"", "tressel-plot-%1.csv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExportFileName(c.key, kNowMs, QStringLiteral("csv")),
                  QString::fromUtf8(c.name).arg(when))
            << c.key;
    }
}

namespace {

// A source that counts what is asked of the store it reads.
class CountedStore : public ReadingHistorySource {
  public:
    // The series reads the store's file by its path, so the tests fill and close the store first.
    // Every query below is counted and then passed on unchanged.
    explicit CountedStore(const std::string& path) : series_(path) {}
    std::vector<SeriesPoint> PointsBetween(const std::string& key, std::int64_t fromMs,
                                           std::int64_t toMs) const override {
        ++pointQueries;
        return series_.PointsBetween(key, fromMs, toMs);
    }
    std::optional<SeriesSpan> SpanOf(const std::string& key) const override {
        ++spanQueries;
        return series_.SpanOf(key);
    }
    std::optional<std::vector<SeriesColumn>> ColumnsBetween(const std::string& key,
                                                            std::int64_t fromMs, std::int64_t toMs,
                                                            int columns) const override {
        ++columnQueries;
        return series_.ColumnsBetween(key, fromMs, toMs, columns);
    }
    // The counters are mutable because the source's methods are const and the plots only read from
    // it.
    mutable int pointQueries = 0;
    mutable int spanQueries = 0;
    mutable int columnQueries = 0;

  private:
    HistorySeries series_;
};

// A temperature reading as the store keeps it; no value: failed.
Reading StoreReading(const std::string& key, std::int64_t timeMs, std::optional<double> value) {
    Reading r;
    r.timeMs = timeMs;
    r.clusterId = "44454D4F01";
    r.clusterRev = 1;
    r.sensorKey = key;
    r.kind = ReadingKind::Temperature;
    // Without a value the reading gets no entry in values at all, only the failed status and a
    // reason.
    if (value) {
        r.values.push_back({"temperature", *value, "°C"});
    } else {
        r.status = ReadingStatus::Failed;
        r.reason = "no answer";
    }
    return r;
}

// Gives an empty text when the file cannot be opened, so two missing files would compare as equal.
QString FileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Ten days at a reading every 2 minutes in a real store, with a failed hour: the plot opens on
// "All" reading one span and the range's columns (no point by point), and draws, figures and
// exports what a plot over the same points does; ranges already loaded are not read again, and a
// zoom onto minutes reads them anew, every reading.
TEST(PlotWindow, OnAStoreALongRangeIsReadAsColumnsAndShowsWhatItsPointsShow) {
    const ScratchFolder folder("tressel-plot");
    const std::string path = folder.File("h.sqlite");
    FixedSource points;
    {
        // The inner block ends the store's life before the source opens the same file.
        std::string error;
        auto store = HistoryStore::Open(path, 3650, &error);
        ASSERT_NE(store, nullptr) << error;
        for (std::int64_t t = kNowMs - 10 * 86'400'000LL; t <= kNowMs; t += 120'000) {
            // Excluding both ends leaves 60 / 2 - 1 = 29 failed readings, as the figures must say.
            const bool failed = t > kNowMs - 50 * 3'600'000LL && t < kNowMs - 49 * 3'600'000LL;
            // Quarters from 0 to 24.75 are exact in binary, so sums over columns and sums over
            // points give the same mean, and the figures can be compared as text.
            const double value = double((t / 120'000) % 100) / 4;
            Feed(*store).Accept(
                StoreReading("k", t, failed ? std::nullopt : std::optional<double>(value)));
            Feed(*store).PassEnded(t);
            // The same reading goes to the in-memory source, so the two plots differ only in how
            // they get their data.
            points.points.push_back({t, value, !failed});
        }
    }
    const CountedStore source(path);
    PlotWindow plot(source, "k", QStringLiteral("Outdoor"), QStringLiteral("°C"), kNowMs);
    PlotWindow byPoints(points, "k", QStringLiteral("Outdoor"), QStringLiteral("°C"), kNowMs);
    for (PlotWindow* p : {&plot, &byPoints}) {
        p->resize(800, 400);
        p->ShowRange(PlotWindow::Range::All); // "Whole range": the same span again
    }
    EXPECT_EQ(source.spanQueries, 2) << "the open's and the whole range's";
    // Still the one query made on opening: the whole range covers the same span, so its columns
    // are used again.
    EXPECT_EQ(source.columnQueries, 1);
    EXPECT_EQ(source.pointQueries, 0);
    // No single reading is held yet; what is drawn and summed up comes from the columns.
    EXPECT_EQ(plot.LoadedCount(), 0u);
    EXPECT_GT(plot.LoadedColumns(), 1000u);
    EXPECT_EQ(plot.findChild<QComboBox*>()->currentIndex(), 3);
    EXPECT_EQ(plot.ShownFromMs(), byPoints.ShownFromMs());
    EXPECT_EQ(plot.FiguresText(), byPoints.FiguresText());
    EXPECT_TRUE(plot.FiguresText().contains(QStringLiteral("29 failed")))
        << plot.FiguresText().toStdString();
    const auto lines = plot.DrawnLines();
    ASSERT_EQ(lines.size(), 2u) << "the failed hour is a gap";
    ASSERT_EQ(byPoints.DrawnLines().size(), 2u);
    // At most two points, a low and a high, for each of the 800 pixels of the window's width.
    EXPECT_LE(PointCount(lines), 2 * 800u);
    const QString dir = QString::fromLocal8Bit(getenv("XDG_CONFIG_HOME"));
    ASSERT_TRUE(plot.ExportCsv(dir + QStringLiteral("/columns.csv")));
    ASSERT_TRUE(byPoints.ExportCsv(dir + QStringLiteral("/points.csv")));
    // Ten days at 2 minutes are 7200 steps, so 7201 readings and the heading line. The fixed
    // number also makes sure that the comparison below is not one of two empty texts.
    EXPECT_EQ(FileText(dir + QStringLiteral("/columns.csv")).count(QLatin1Char('\n')), 7202)
        << "every reading, not the columns' sums";
    EXPECT_EQ(FileText(dir + QStringLiteral("/columns.csv")),
              FileText(dir + QStringLiteral("/points.csv")));

    // A day is read point by point; a week then as columns up to the day's points; an hour and
    // the day again lie within the points.
    const int pointQueries = source.pointQueries; // the export's
    plot.ShowRange(PlotWindow::Range::Day);
    EXPECT_EQ(source.pointQueries, pointQueries + 1);
    // 24 hours at 2 minutes are 720 steps, so 721 readings with both ends.
    EXPECT_EQ(plot.LoadedCount(), 721u);
    for (const PlotWindow::Range range :
         {PlotWindow::Range::Week, PlotWindow::Range::Hour, PlotWindow::Range::Day}) {
        plot.ShowRange(range);
        byPoints.ShowRange(range);
        // For the week the figures join columns of the older days with the points of the last one;
        // a reading counted twice or left out at the seam would show here.
        EXPECT_EQ(plot.FiguresText(), byPoints.FiguresText()) << static_cast<int>(range);
    }
    EXPECT_EQ(source.pointQueries, pointQueries + 1);
    // Only the week needed a new query; the hour and the day were served from the points in
    // memory.
    EXPECT_EQ(source.columnQueries, 2);

    // Twenty minutes of the third day: columns finer than its readings, each drawn.
    const std::int64_t from = kNowMs - 7 * 86'400'000LL;
    plot.ShowSpan(from, from + 20 * 60'000);
    EXPECT_EQ(source.columnQueries, 3);
    // 20 minutes at 2 minutes each, with the end excluded, are 10 readings.
    EXPECT_EQ(PointCount(plot.DrawnLines()), 10u);
    byPoints.ShowSpan(from, from + 20 * 60'000);
    EXPECT_EQ(plot.DrawnLines(), byPoints.DrawnLines());

    // A live point continues the line, after the loaded points or after the columns.
    plot.ShowRange(PlotWindow::Range::Week);
    PlotWindow opened(source, "k", QStringLiteral("Outdoor"), QStringLiteral("°C"), kNowMs);
    opened.resize(800, 400);
    for (PlotWindow* p : {&plot, &opened}) {
        // Counted before the new point arrives, since a gap in front of it would start another
        // line.
        const std::size_t lines = p->DrawnLines().size();
        // It comes 2 minutes after the last reading, the usual step, and its 40 lies above the
        // stored maximum of 24.75, so the new maximum proves that it was counted.
        p->AddLivePoint({kNowMs + 120'000, 40, true});
        EXPECT_EQ(p->ShownToMs(), kNowMs + 120'001);
        EXPECT_TRUE(p->FiguresText().contains(QStringLiteral("max 40 ")))
            << p->FiguresText().toStdString();
        ASSERT_EQ(p->DrawnLines().size(), lines) << "no gap before it";
        EXPECT_EQ(p->DrawnLines().back().back(), QPointF(double(kNowMs + 120'000), 40));
    }
}

// A sensor added to a plot of months is read as columns of the same span too, and drawn whole.
TEST(PlotWindow, OnAStoreAnAddedSensorIsReadAsColumnsOfTheSameSpan) {
    const ScratchFolder folder("tressel-plot");
    const std::string path = folder.File("h.sqlite");
    {
        std::string error;
        auto store = HistoryStore::Open(path, 3650, &error);
        ASSERT_NE(store, nullptr) << error;
        for (std::int64_t t = kNowMs - 10 * 86'400'000LL; t <= kNowMs; t += 600'000) {
            const double value = double((t / 600'000) % 100) / 4;
            Feed(*store).Accept(StoreReading("k", t, value));
            // The second sensor mirrors the first: its values run from -24.75 to 0, so the two
            // curves cannot be mistaken for each other.
            Feed(*store).Accept(StoreReading("k2", t, -value));
            // Both sensors belong to one pass, which is ended once after the two readings.
            Feed(*store).PassEnded(t);
        }
    }
    const CountedStore source(path);
    PlotWindow plot(source, "k", QStringLiteral("Outdoor"), QStringLiteral("°C"), kNowMs);
    plot.resize(800, 400);
    ASSERT_EQ(source.columnQueries, 1);
    ASSERT_TRUE(plot.AddSensor("k2", QStringLiteral("Cellar"), QStringLiteral("°C"), false));
    // One more query, for the added sensor alone; the first sensor's columns are not read again.
    EXPECT_EQ(source.columnQueries, 2);
    double low = 0;
    // Starts far below the sensor's values, so it can reach 0 only if points were really drawn.
    double high = -100;
    std::size_t drawn = 0;
    // The chart holds the lines of both sensors, so they are told apart by name; other kinds of
    // series fail the cast and are skipped.
    for (QAbstractSeries* series : plot.findChild<QChartView*>()->chart()->series()) {
        const auto* line = qobject_cast<QLineSeries*>(series);
        if (line == nullptr || line->name() != QStringLiteral("Cellar")) {
            continue;
        }
        for (const QPointF& point : line->points()) {
            low = std::min(low, point.y());
            high = std::max(high, point.y());
            ++drawn;
        }
    }
    EXPECT_GT(drawn, 100u) << "the span's columns, not an empty line";
    // The lowest value is -(99 / 4). Finding it among the drawn points shows that the reduction to
    // columns keeps the extremes.
    EXPECT_EQ(low, -24.75);
    EXPECT_EQ(high, 0);
}
