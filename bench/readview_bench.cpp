// The readings window's costs on the offscreen platform: the CPU one demo pass adds to the
// readings model (with the sort and filter proxy of the window, and a full hour in every
// sparkline), opening a plot of 7 days of one sensor at one reading per 5 s (120,960 points),
// and a live point arriving in that open plot. Goals: 0.5 ms, 300 ms and 5 ms.
#include "app/readview/plot_window.h"
#include "app/readview/readings_window.h"
#include "readings/recent_readings.h"
#include "tests/support/pass_feed.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kStartMs = 1'709'280'000'000;
constexpr std::int64_t kPassMs = 5000;
constexpr int kDemoSensors = 8; // the demo network's sensors

std::vector<Reading> DemoPass(int pass) {
    std::vector<Reading> readings;
    for (int sensor = 0; sensor < kDemoSensors; ++sensor) {
        Reading reading;
        reading.timeMs = kStartMs + pass * kPassMs;
        reading.clusterId = "5E3C";
        reading.clusterRev = 1;
        reading.sensorKey = "5E3C-" + std::to_string(sensor);
        reading.description = "Sensor " + std::to_string(sensor);
        reading.values.push_back(
            {"temperature", 12 + 6 * std::sin((pass + sensor * 100) / 120.0), "°C"});
        readings.push_back(std::move(reading));
    }
    return readings;
}

void Feed(ReadingsModel& model, int pass) {
    for (const Reading& reading : DemoPass(pass)) {
        Feed(model).Accept(reading);
    }
    Feed(model).PassEnded(kStartMs + pass * kPassMs);
}

void BM_ReadingsModelDemoPass(benchmark::State& state) {
    ReadingsWindow window; // model, proxy, view: what a pass reaches
    int pass = 0;
    for (; pass < 720; ++pass) { // an hour already in the sparklines
        Feed(window.Model(), pass);
    }
    for (auto _ : state) {
        Feed(window.Model(), pass++);
    }
    state.counters["sensors"] = kDemoSensors;
}
BENCHMARK(BM_ReadingsModelDemoPass)->Unit(benchmark::kMillisecond);

class WeekSource : public ReadingHistorySource {
  public:
    WeekSource() {
        for (std::int64_t t = 0; t < 7LL * 24 * 3600 * 1000; t += kPassMs) {
            const double day = std::sin(static_cast<double>(t) / 86'400'000.0 * 6.283185);
            points_.push_back({kStartMs + t, 12 + 6 * day, (t / kPassMs) % 5000 != 4999});
        }
    }
    std::vector<SeriesPoint> PointsBetween(const std::string&, std::int64_t fromMs,
                                           std::int64_t toMs) const override {
        std::vector<SeriesPoint> shown;
        for (const SeriesPoint& point : points_) {
            if (point.timeMs >= fromMs && point.timeMs < toMs) {
                shown.push_back(point);
            }
        }
        return shown;
    }
    std::int64_t LastMs() const { return points_.back().timeMs; }
    std::size_t Size() const { return points_.size(); }

  private:
    std::vector<SeriesPoint> points_;
};

void BM_PlotOpenWeek(benchmark::State& state) {
    const WeekSource source;
    for (auto _ : state) {
        auto* plot = new PlotWindow(source, "k", QStringLiteral("Outdoor"), QStringLiteral("°C"),
                                    source.LastMs());
        plot->resize(1000, 500);
        plot->ShowRange(PlotWindow::Range::Week);
        plot->show();
        plot->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        delete plot;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["points"] = static_cast<double>(source.Size());
}
BENCHMARK(BM_PlotOpenWeek)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PlotLivePoint(benchmark::State& state) {
    const WeekSource source;
    PlotWindow plot(source, "k", QStringLiteral("Outdoor"), QStringLiteral("°C"), source.LastMs());
    plot.resize(1000, 500);
    plot.ShowRange(PlotWindow::Range::Week);
    plot.show();
    QApplication::processEvents();
    std::int64_t timeMs = source.LastMs();
    for (auto _ : state) {
        timeMs += kPassMs;
        plot.AddLivePoint({timeMs, 12.5, true});
        plot.repaint();
    }
}
BENCHMARK(BM_PlotLivePoint)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
