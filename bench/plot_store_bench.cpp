// Plots opened on a real history store of 90 days, as the program writes it: the demo network's
// readings of one pass (11 readings), one pass every 5.709 s (the demo's pass on the bus's own
// time), written through the store in one transaction a pass; the plotted thermometer fails one
// reading in 5000. Goals: a plot opened on the whole store ("All", where a store of months opens)
// within 300 ms, a week shown within 150 ms.
//
// The store (about 1.1 GB) is made once, beside the benchmark's executable, and kept for the
// next runs; TRESSEL_PLOT_STORE names another place. Making it takes about a minute.
#include "demo_pass_readings.h"

#include "app/readview/plot_window.h"
#include "cluster/handler_binding.h"
#include "history/history_series.h"
#include "history/history_store.h"
#include "tests/support/scratch_folder.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t kPassMs = 5709;
constexpr std::int64_t kDays = 90;
constexpr std::int64_t kPasses = kDays * 86'400'000 / kPassMs;
constexpr std::int64_t kStartMs = 1'709'280'000'000;
constexpr std::int64_t kLastPassMs = kStartMs + (kPasses - 1) * kPassMs;
const std::string kPlotted = "44454D4F01-D6000000004711A2-temperature";

std::string StorePath() {
    if (const char* path = std::getenv("TRESSEL_PLOT_STORE"); path != nullptr && *path != '\0') {
        return path;
    }
    std::error_code ignored;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return (self.parent_path() / "plot-store-90-days.sqlite").string();
}

// Pass `n`: the demo's readings moved on in time, the temperatures following a day's swing.
void WritePass(HistoryStore& store, const std::vector<Reading>& demo, std::int64_t n) {
    const std::int64_t passMs = kStartMs + n * kPassMs;
    ReadingPass pass;
    for (Reading r : demo) {
        r.timeMs = passMs + (r.timeMs % kPassMs);
        if (r.kind == ReadingKind::Temperature && !r.values.empty()) {
            r.values[0].value += static_cast<double>((n * kPassMs / 600'000) % 144) * 0.0625;
        }
        if (r.sensorKey == kPlotted && n % 5000 == 4999) {
            r.status = ReadingStatus::Failed;
            r.values.clear();
            r.reason = "no answer";
        }
        pass.items.emplace_back(std::move(r));
    }
    pass.endedMs = passMs + kPassMs - 1;
    store.PassEnded(pass);
}

// The store's path once it holds the 90 days; empty (and `error`) when it cannot be made.
std::string MadeStore(std::string* error) {
    const std::string path = StorePath();
    const std::string done = path + ".made";
    if (std::filesystem::exists(done)) {
        return path;
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(path + suffix);
    }
    std::fprintf(stderr, "making a store of %lld passes in %s ...\n",
                 static_cast<long long>(kPasses), path.c_str());
    std::vector<Reading> demo;
    {
        const ScratchFolder locks("tressel-pbench");
        demo = DemoPassReadings(locks.Path());
    }
    bool plotted = false;
    for (const Reading& r : demo) {
        plotted = plotted || r.sensorKey == kPlotted;
    }
    if (!plotted) {
        *error = "the demo's pass has no reading of " + kPlotted;
        return "";
    }
    {
        auto store = HistoryStore::Open(path, kDays + 1, error);
        if (!store) {
            return "";
        }
        for (std::int64_t n = 0; n < kPasses; ++n) {
            WritePass(*store, demo, n);
        }
    }
    std::ofstream(done) << kPasses << " passes\n";
    return path;
}

// Opens a plot window on the store as the readings window does (on the data's range, here
// "All"), then shows `range` unless it is All, and paints it.
void OpenPlot(benchmark::State& state, PlotWindow::Range range) {
    std::string error;
    const std::string path = MadeStore(&error);
    if (path.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::size_t columns = 0;
    std::size_t points = 0;
    for (auto _ : state) {
        const HistorySeries series(path); // a new connection, as a new run of the program has
        auto* plot = new PlotWindow(series, kPlotted, QStringLiteral("Office"),
                                    QStringLiteral("°C"), kLastPassMs);
        plot->resize(1000, 500);
        if (range != PlotWindow::Range::All) {
            plot->ShowRange(range);
        }
        plot->show();
        plot->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        columns = plot->LoadedColumns();
        points = plot->LoadedCount();
        std::size_t drawn = 0;
        for (const auto& line : plot->DrawnLines()) {
            drawn += line.size();
        }
        state.counters["drawn_points"] = static_cast<double>(drawn);
        state.counters["lines"] = static_cast<double>(plot->DrawnLines().size());
        delete plot;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["columns_loaded"] = static_cast<double>(columns);
    state.counters["points_loaded"] = static_cast<double>(points);
}

// The open of a store of months: the range is "All".
void BM_PlotOpenAllOn90DayStore(benchmark::State& state) {
    OpenPlot(state, PlotWindow::Range::All);
}
BENCHMARK(BM_PlotOpenAllOn90DayStore)->Unit(benchmark::kMillisecond)->Iterations(10);

// The open followed by "Last week": both, as the earlier benchmark measured it.
void BM_PlotOpenThenWeekOn90DayStore(benchmark::State& state) {
    OpenPlot(state, PlotWindow::Range::Week);
}
BENCHMARK(BM_PlotOpenThenWeekOn90DayStore)->Unit(benchmark::kMillisecond)->Iterations(10);

// "Last week" chosen in a plot already open on the store.
void BM_PlotWeekInOpenPlotOn90DayStore(benchmark::State& state) {
    std::string error;
    const std::string path = MadeStore(&error);
    if (path.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const HistorySeries series(path);
    for (auto _ : state) {
        state.PauseTiming();
        auto* plot = new PlotWindow(series, kPlotted, QStringLiteral("Office"),
                                    QStringLiteral("°C"), kLastPassMs);
        plot->resize(1000, 500);
        plot->show();
        QApplication::processEvents();
        state.ResumeTiming();
        plot->ShowRange(PlotWindow::Range::Week);
        plot->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        delete plot;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlotWeekInOpenPlotOn90DayStore)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    BindClusterHandlers();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
