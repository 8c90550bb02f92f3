// The scan cycle over the demo network on the virtual clock, through the real windows (offscreen):
// the program's CPU time per pass, and its memory at pass 10, at the last pass and at its peak.
// Goal: under 5 ms of CPU a pass, and no growth from pass 10 to pass 100.
#include "process_usage.h"

#include "app/program/scan_cycle.h"
#include "app/windows/main_window.h"
#include "app/windows/terminate_request.h"
#include "bus/tag_file_search.h"
#include "cluster/handler_binding.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/sim/sim_control.h"
#include "tests/support/scratch_folder.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kEarlyPass = 10;

// The demo network as a fresh program sees it, with port locks in a folder of this process.
void StartAfresh(const std::string& lockFolder) {
    OsUseVirtualClock(0);
    SimSetLockDirectory(lockFolder.c_str());
    SimLoadDemoNetwork();
    ResetDeviceAttemptsForTests();
    ResetScanCycle();
}

void BM_ScanCycleDemoNetwork(benchmark::State& state) {
    const ScratchFolder lockFolder("tressel-bench");
    if (lockFolder.Path().empty()) {
        state.SkipWithError("no temporary folder for the port locks");
        return;
    }
    const int passes = static_cast<int>(state.range(0));
    double cpuPerPass = 0;
    std::int64_t residentAtEarlyPass = 0;
    std::int64_t residentAtLastPass = 0;
    std::int64_t heapAtEarlyPass = 0;
    std::int64_t heapAtLastPass = 0;
    int ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StartAfresh(lockFolder.Path());
        TerminateRequest terminate;
        TSensorMainForm form(terminate);
        SensorMainForm = &form;
        form.show(); // start-up: header, start-up check, no local tags
        state.ResumeTiming();

        const double cpuBefore = ProcessCpuMilliseconds();
        ticks = 0;
        while (form.PassesDone() < passes) {
            form.ScanTimerElapsed(); // as the timer calls it: 100 ms of virtual time, one tick
            ++ticks;
            if (form.PassesDone() == kEarlyPass && residentAtEarlyPass == 0) {
                residentAtEarlyPass = ResidentKilobytes();
                heapAtEarlyPass = HeapInUseKilobytes();
            }
        }
        cpuPerPass = (ProcessCpuMilliseconds() - cpuBefore) / passes;
        residentAtLastPass = ResidentKilobytes();
        heapAtLastPass = HeapInUseKilobytes();
        SensorMainForm = nullptr;
    }
    state.counters["cpu_ms_per_pass"] = cpuPerPass;
    state.counters["ticks_per_pass"] = static_cast<double>(ticks) / passes;
    state.counters["rss_kb_pass10"] = static_cast<double>(residentAtEarlyPass);
    state.counters["rss_kb_last_pass"] = static_cast<double>(residentAtLastPass);
    state.counters["rss_growth_kb_from_pass10"] =
        static_cast<double>(residentAtLastPass - residentAtEarlyPass);
    state.counters["heap_kb_pass10"] = static_cast<double>(heapAtEarlyPass);
    state.counters["heap_growth_kb_from_pass10"] =
        static_cast<double>(heapAtLastPass - heapAtEarlyPass);
    state.counters["peak_rss_kb"] = static_cast<double>(PeakResidentKilobytes());
    SimSetLockDirectory(nullptr);
}

// 100 passes as the goal is stated; 1000 to show that memory stays flat over a longer run.
BENCHMARK(BM_ScanCycleDemoNetwork)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    BindClusterHandlers(); // as the program does: the walks run the real handlers
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
