// Scan speed on the simulated bus: the time a pass takes on the virtual clock, with the bus time
// of every operation counted (platform/zolt/NETWORK.md, "Bus time"), for the demo network and for
// networks of 10, 50 and 200 thermometers, on the main bus and with half behind a coupler,
// converted each on its own and all together. The figures are virtual milliseconds, so they are
// the same on every machine; docs/performance.md keeps them.
// Goals: 50 thermometers together at most 2 s a pass, 200 at most 5 s, 50 with half behind a
// coupler at most 3 s.
#include "app/program/scan_cycle.h"
#include "app/program/scan_driver.h"
#include "app/program/tag_table.h"
#include "bus/bus_globals.h"
#include "bus/segment_conversion.h"
#include "bus/tag_file_search.h"
#include "cluster/handler_binding.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/sim/sim_control.h"
#include "platform/zolt/zolt.h"
#include "router/output_router.h"
#include "tests/support/thermometer_network.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Passes run; the last is measured. By then every device that holds no tag has been given up by
// the discovery (five attempts), as in a long run.
constexpr int kPasses = 12;
constexpr long kTickLimit = 1'000'000;

// Counts the RESULT lines of the tag windows, so a run that lost readings shows it.
class ResultCounter : public OutputTarget {
  public:
    void AddOutput(int, const char* line) override {
        if (line != nullptr && std::strstr(line, "RESULT:") != nullptr) {
            ++results;
        }
    }
    long results = 0;
};

struct PassFigures {
    std::uint64_t lastPassMs = 0;
    long resultsInLastPass = 0;
    bool ok = false;
};

PassFigures RunPasses(const std::string& network, ConvertMode mode) {
    PassFigures figures;
    OsUseVirtualClock(0);
    char error[256] = "";
    if (network.empty() ? SimLoadDemoNetwork() != 1
                        : SimLoadNetworkText(network.c_str(), error, sizeof error) != 1) {
        return figures;
    }
    ResetDeviceAttemptsForTests();
    ResetScanCycle();
    ResetOutputRouter();
    SetConvertMode(mode);
    ResultCounter counter;
    OutputTarget* before = SetOutputTarget(&counter);
    TagTable table;
    int passes = 0;
    std::uint64_t passStart = OsMilliseconds();
    long resultsBefore = 0;
    for (long tick = 0; tick < kTickLimit && passes < kPasses; ++tick) {
        // As the program's scan driver: the interval before a tick that waits for it.
        if (ScanTickWaits()) {
            OsAdvanceClock(kScanIntervalMs);
        }
        if (ScanTick(table, [](int) {}, nullptr) == EndPass) {
            ++passes;
            figures.lastPassMs = OsMilliseconds() - passStart;
            figures.resultsInLastPass = counter.results - resultsBefore;
            passStart = OsMilliseconds();
            resultsBefore = counter.results;
        }
    }
    SetOutputTarget(before);
    SetConvertMode(ConvertMode::Each);
    figures.ok = passes == kPasses;
    return figures;
}

void Report(benchmark::State& state, const std::string& network, ConvertMode mode) {
    PassFigures figures;
    for (auto _ : state) {
        figures = RunPasses(network, mode);
    }
    if (!figures.ok) {
        state.SkipWithError("the network did not load or the passes did not end");
        return;
    }
    state.counters["pass_ms"] = static_cast<double>(figures.lastPassMs);
    state.counters["results_per_pass"] = static_cast<double>(figures.resultsInLastPass);
}

ConvertMode ModeOf(std::int64_t arg) {
    return arg != 0 ? ConvertMode::Together : ConvertMode::Each;
}

// Arg 0: each, 1: together.
void BM_DemoPass(benchmark::State& state) {
    Report(state, "", ModeOf(state.range(0)));
}

// Args: thermometers, half behind a coupler (0/1), together (0/1).
void BM_ThermometerPass(benchmark::State& state) {
    ThermometerNetwork shape;
    shape.thermometers = static_cast<int>(state.range(0));
    shape.halfBehindCoupler = state.range(1) != 0;
    Report(state, ThermometerNetworkText(shape), ModeOf(state.range(2)));
}

BENCHMARK(BM_DemoPass)
    ->ArgName("together")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThermometerPass)
    ->ArgNames({"thermometers", "coupler", "together"})
    ->ArgsProduct({{10, 50, 200}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string lockFolder =
        (std::filesystem::temp_directory_path() / "tressel-bench-XXXXXX").string();
    if (mkdtemp(lockFolder.data()) == nullptr) {
        return 1;
    }
    SimSetLockDirectory(lockFolder.c_str());
    ZTReadDefaultPort(&PortNum, &PortType); // as the program's start-up: port 1 of type 9
    BindClusterHandlers();                  // as the program does: the walks run the real handlers
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SimSetLockDirectory(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(lockFolder, ignored);
    return 0;
}
