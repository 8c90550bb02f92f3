// A 10-minute run of the demo network (120 passes of 5 s on the virtual clock) by the headless
// program pushing to a real receiver it is given, one receiver a run: Prometheus and
// VictoriaMetrics by remote write, InfluxDB 1.x by the line protocol, each started on a free
// loopback port. Every sample the store holds (tressel-history export) must be held by the
// receiver exactly once, at its own time with its own value. A bench, not a test, for its length
// and its three servers; docs/performance.md keeps the figures.
#include "tests/push/sample_comparison.h"
#include "tests/push/test_receiver.h"
#include "tests/service/service_process.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace {

const std::string kSensor = TRESSEL_SENSOR_PATH;
const std::string kHistoryTool = TRESSEL_HISTORY_PATH;
constexpr int kPasses = 120;

struct RunCase {
    ReceiverKind kind;
    const char* protocol; // the monitor's table: "remote_write" or "influx"
};

const RunCase kCases[] = {
    {.kind = ReceiverKind::Prometheus, .protocol = "remote_write"},
    {.kind = ReceiverKind::VictoriaMetrics, .protocol = "remote_write"},
    {.kind = ReceiverKind::InfluxDb, .protocol = "influx"},
};

void BM_TenMinuteRunArrivesOnce(benchmark::State& state) {
    const RunCase& run = kCases[state.range(0)];
    TestReceiver receiver(run.kind);
    if (!receiver.Installed() || !receiver.Start()) {
        state.SkipWithError("the receiver is not installed or did not start");
        return;
    }
    const ScratchFolder folder("tressel-prbench");
    std::filesystem::create_directories(folder.File("config/tressel"));
    folder.Write("config/tressel/tressel.toml",
                 receiver.Table(run.protocol) + "retry_max_seconds = 1\ntimeout_seconds = 2\n");
    const std::string history = folder.File("h.sqlite");
    std::size_t stored = 0, held = 0;
    std::string difference;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const Finished ended = RunToEnd(
            kSensor, {"--headless", "--passes", std::to_string(kPasses), "--history", history},
            folder, {"TRESSEL_VIRTUAL_CLOCK=1", "XDG_CONFIG_HOME=" + folder.File("config")});
        if (ended.status != 0) {
            state.SkipWithError(
                ("the monitor ended with " + std::to_string(ended.status) + ": " + ended.err)
                    .c_str());
            return;
        }
        std::string error;
        const std::vector<HeldSample> inStore =
            StoredSamples(kHistoryTool, history, folder, &error);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        const std::vector<HeldSample> inReceiver = HeldOnceComplete(receiver, inStore.size(), 60);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        stored = inStore.size();
        held = inReceiver.size();
        // Exactly once: no sample missing, none more, none with another value.
        difference = SampleDifference(inReceiver, inStore);
        if (held != stored && difference.empty()) {
            difference = std::to_string(held) + " held of " + std::to_string(stored);
        }
    }
    state.counters["stored_samples"] = static_cast<double>(stored);
    state.counters["held_samples"] = static_cast<double>(held);
    state.counters["run_and_compare_s"] = seconds;
    if (stored < kPasses) {
        difference = "the store holds only " + std::to_string(stored) + " samples";
    }
    if (!difference.empty()) {
        state.SkipWithError(difference.c_str());
    }
}
// 0 Prometheus, 1 VictoriaMetrics (both remote write), 2 InfluxDB (line protocol).
BENCHMARK(BM_TenMinuteRunArrivesOnce)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
