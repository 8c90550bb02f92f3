// How long the program's window can go without answering while it scans: the demo network on the
// real clock, the scan timer driving the passes as in the program, and a 10 ms probe timer whose
// longest gap between two of its events is the longest time the event loop did not run. Goal:
// under 25 ms. Real time, so 100 passes take some minutes.
#include "app/scan_cycle.h"
#include "app/sensor_main_form.h"
#include "app/terminate_request.h"
#include "bus/tag_file_search.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/sim_control.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_EventLoopGapWhileScanning(benchmark::State& state) {
    std::string lockFolder =
        (std::filesystem::temp_directory_path() / "tressel-gap-XXXXXX").string();
    if (mkdtemp(lockFolder.data()) == nullptr) {
        state.SkipWithError("no temporary folder for the port locks");
        return;
    }
    const int passes = static_cast<int>(state.range(0));
    double longestGapMs = 0;
    int gapsOver25Ms = 0;
    int probes = 0;
    double secondsPerPass = 0;
    for (auto _ : state) {
        OsUseRealClock();
        SimSetLockDirectory(lockFolder.c_str());
        SimLoadDemoNetwork();
        ResetDeviceAttemptsForTests();
        ResetScanCycle();
        TerminateRequest terminate;
        TSensorMainForm form(terminate);
        SensorMainForm = &form;
        form.show(); // start-up; the scan timer runs from here

        using Clock = std::chrono::steady_clock;
        Clock::time_point last = Clock::now();
        const Clock::time_point start = last;
        QEventLoop loop;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            const double gapMs = std::chrono::duration<double, std::milli>(now - last).count();
            longestGapMs = std::max(longestGapMs, gapMs);
            gapsOver25Ms += gapMs > 25 ? 1 : 0;
            ++probes;
            last = now;
            if (form.PassesDone() >= passes) {
                loop.quit();
            }
        });
        probe.start();
        loop.exec();
        secondsPerPass = std::chrono::duration<double>(Clock::now() - start).count() / passes;
        SensorMainForm = nullptr;
    }
    state.counters["longest_gap_ms"] = longestGapMs;
    state.counters["seconds_per_pass"] = secondsPerPass;
    state.counters["gaps_over_25ms"] = gapsOver25Ms;
    state.counters["probes"] = probes;
    SimSetLockDirectory(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(lockFolder, ignored);
}

BENCHMARK(BM_EventLoopGapWhileScanning)->Arg(5)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
