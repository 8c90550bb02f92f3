// The history store on the demo network's readings: the CPU it adds to a pass, the size of a
// day's store (17,280 passes of 5 s) with the heap staying flat, and the time of an export and of
// stats over one sensor's day. Goals: at most 0.3 ms of CPU a pass, at most 20 MB a day, export
// and stats under 50 ms each.
#include "demo_pass_readings.h"
#include "process_usage.h"

#include "cluster/handler_binding.h"
#include "history/history_reader.h"
#include "history/history_store.h"
#include "readings/export_format.h"
#include "tests/support/pass_feed.h"
#include "tests/support/scratch_folder.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

constexpr int kDayPasses = 17280;
constexpr std::int64_t kPassMs = 5000;
constexpr std::int64_t kStartMs = 1709280000000;

// Pass `n` of the day: the demo's readings moved on in time, temperatures wandering a little.
void WritePass(HistoryStore& store, const std::vector<Reading>& demo, int n) {
    for (Reading r : demo) {
        r.timeMs = kStartMs + n * kPassMs + (r.timeMs % kPassMs);
        if (r.kind == ReadingKind::Temperature && !r.values.empty()) {
            r.values[0].value += (n % 97) * 0.0625;
        }
        Feed(store).Accept(r);
    }
    Feed(store).PassEnded(kStartMs + n * kPassMs + kPassMs - 1);
}

std::vector<Reading>& Demo() {
    static std::vector<Reading> demo;
    if (demo.empty()) {
        const ScratchFolder locks("tressel-hbench");
        demo = DemoPassReadings(locks.Path());
    }
    return demo;
}

void BM_HistoryStoreCpuPerDemoPass(benchmark::State& state) {
    const ScratchFolder folder("tressel-hbench");
    std::string error;
    auto store = HistoryStore::Open(folder.File("h.sqlite"), kDefaultKeepDays, &error);
    if (!store) {
        state.SkipWithError(error.c_str());
        return;
    }
    int n = 0;
    const double cpuBefore = ProcessCpuMilliseconds();
    for (auto _ : state) {
        WritePass(*store, Demo(), n++);
    }
    state.counters["readings_per_pass"] = static_cast<double>(Demo().size());
    state.counters["cpu_ms_per_pass"] = (ProcessCpuMilliseconds() - cpuBefore) / n;
    store.reset();
}
BENCHMARK(BM_HistoryStoreCpuPerDemoPass)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The day's store, kept for the export and stats below.
std::unique_ptr<ScratchFolder> DayFolder;

// The day's store file; none before BM_HistoryStoreDay has run.
std::string DayStore() {
    return DayFolder ? DayFolder->File("h.sqlite") : "";
}

void BM_HistoryStoreDay(benchmark::State& state) {
    DayFolder = std::make_unique<ScratchFolder>("tressel-hbench");
    std::string error;
    std::int64_t heapAt1000 = 0;
    std::int64_t heapAtHalf = 0;
    std::int64_t heapAtEnd = 0;
    // The log's largest size, looked at after every pass: the passes come back to back, as on
    // the virtual clock, the hardest case for keeping it bounded.
    std::uintmax_t walPeak = 0;
    for (auto _ : state) {
        auto store = HistoryStore::Open(DayStore(), kDefaultKeepDays, &error);
        if (!store) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (int n = 0; n < kDayPasses; ++n) {
            WritePass(*store, Demo(), n);
            std::error_code none;
            walPeak = std::max(walPeak, std::filesystem::file_size(DayStore() + "-wal", none));
            if (n == 1000) {
                heapAt1000 = HeapInUseKilobytes();
            } else if (n == kDayPasses / 2) {
                heapAtHalf = HeapInUseKilobytes();
            }
        }
        heapAtEnd = HeapInUseKilobytes();
    }
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DayFolder->Path())) {
        bytes += entry.file_size();
    }
    state.counters["passes"] = kDayPasses;
    state.counters["store_mb"] = static_cast<double>(bytes) / 1e6;
    state.counters["wal_peak_mb"] = static_cast<double>(walPeak) / 1e6;
    state.counters["heap_kb_pass1000"] = static_cast<double>(heapAt1000);
    state.counters["heap_growth_kb_from_pass1000"] = static_cast<double>(heapAtEnd - heapAt1000);
    // SQLite's page cache fills to its bound (2 MiB) in the first hours; after that, nothing.
    state.counters["heap_growth_kb_second_half"] = static_cast<double>(heapAtEnd - heapAtHalf);
}
BENCHMARK(BM_HistoryStoreDay)->Iterations(1)->Unit(benchmark::kMillisecond);

const std::string kOneSensor = "44454D4F01-D6000000004711A2-temperature";

void BM_ExportOneSensorDayCsv(benchmark::State& state) {
    std::string error;
    auto reader = HistoryReader::Open(DayStore(), &error);
    if (!reader) {
        state.SkipWithError(error.c_str());
        return;
    }
    ReadingFilter filter;
    filter.keys = {kOneSensor};
    std::size_t rows = 0;
    for (auto _ : state) {
        std::string csv = CsvHeader();
        rows = 0;
        reader->ForEachReading(
            filter,
            [&](const Reading& r) {
                AppendCsvRow(r, &csv);
                ++rows;
                return true;
            },
            &error);
        benchmark::DoNotOptimize(csv);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ExportOneSensorDayCsv)->Unit(benchmark::kMillisecond);

void BM_StatsOneSensorDay(benchmark::State& state) {
    std::string error;
    auto reader = HistoryReader::Open(DayStore(), &error);
    if (!reader) {
        state.SkipWithError(error.c_str());
        return;
    }
    SensorStats stats;
    for (auto _ : state) {
        reader->Stats(kOneSensor, {}, &stats, &error);
        benchmark::DoNotOptimize(stats);
    }
    state.counters["count"] = static_cast<double>(stats.count);
}
BENCHMARK(BM_StatsOneSensorDay)->Unit(benchmark::kMillisecond);

// What stats is measured against: the plainest SQLite aggregate over the same rows (count, min,
// max, mean of one sensor's values), on a connection of its own, the statement prepared once.
void BM_PlainAggregateOneSensorDay(benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(DayStore().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("cannot open the day's store");
        return;
    }
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT count(*), min(value), max(value), avg(value) FROM readings "
                           "WHERE sensor = (SELECT id FROM sensors WHERE key = ?1)",
                           -1, &query, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    sqlite3_bind_text(query, 1, kOneSensor.c_str(), -1, SQLITE_STATIC);
    long long count = 0;
    for (auto _ : state) {
        sqlite3_reset(query);
        if (sqlite3_step(query) == SQLITE_ROW) {
            count = sqlite3_column_int64(query, 0);
        }
        benchmark::DoNotOptimize(count);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    state.counters["count"] = static_cast<double>(count);
}
BENCHMARK(BM_PlainAggregateOneSensorDay)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BindClusterHandlers();
    Demo(); // the demo pass is made once, outside every measurement
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DayFolder.reset();
    return 0;
}
