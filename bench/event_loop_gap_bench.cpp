// How long the program's window can go without answering while it scans: the demo network on the
// real clock, the scan timer driving the passes as in the program, and a 10 ms probe timer whose
// longest gap between two of its events is the longest time the event loop did not run. Goal:
// under 25 ms. Real time, so 100 passes take some minutes; bounded at 30 s a pass.
//
// A gap is split by the kernel's account of the thread (/proc/thread-self/schedstat): the CPU
// it ran, the time it was ready but waited for a core (other processes' doing, on a loaded
// machine), and the rest, asleep. `longest_own_gap_ms` is the longest gap less its wait for a
// core: what the program itself kept the windows waiting. A blocking wait in the scan shows as a
// long sleep inside a gap; the event loop's own idle sleep is at most the probe's 10 ms.
//
// On a virtual machine whose host holds its processors now and then, every thread of it sleeps
// past its time, and the guest counts that as asleep too. A reference thread that does nothing
// but sleep 10 ms at a time sees those stalls; `own_gaps_over_25ms_not_machine` counts the long
// own gaps that overlap none of them, which only the program can have caused. The host may hold
// one virtual processor and not the other, so both threads are kept on the one the benchmark
// starts on.
#include "app/program/scan_cycle.h"
#include "app/windows/main_window.h"
#include "app/windows/terminate_request.h"
#include "bus/tag_file_search.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/sim/sim_control.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sched.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The calling thread's CPU time and time spent ready but waiting for a core, in ms.
struct ThreadSchedule {
    double cpuMs = 0;
    double waitMs = 0;
};

ThreadSchedule ReadThreadSchedule() {
    std::ifstream in("/proc/thread-self/schedstat");
    double cpuNs = 0;
    double waitNs = 0;
    in >> cpuNs >> waitNs;
    return {cpuNs / 1e6, waitNs / 1e6};
}

struct GapFigures {
    double longestMs = 0;
    double longestCpuMs = 0;   // of the longest gap: running
    double longestWaitMs = 0;  // waiting for a core
    double longestSleepMs = 0; // asleep
    double longestOwnMs = 0;   // the longest gap less its wait for a core
    double longestOwnSleepMs = 0;
    int over25Ms = 0;
    int ownOver25Ms = 0;
    int probes = 0;

    void Add(double gapMs, const ThreadSchedule& used) {
        const double sleepMs = std::max(0.0, gapMs - used.cpuMs - used.waitMs);
        if (gapMs > longestMs) {
            longestMs = gapMs;
            longestCpuMs = used.cpuMs;
            longestWaitMs = used.waitMs;
            longestSleepMs = sleepMs;
        }
        const double ownMs = gapMs - used.waitMs;
        if (ownMs > longestOwnMs) {
            longestOwnMs = ownMs;
            longestOwnSleepMs = sleepMs;
        }
        over25Ms += gapMs > 25 ? 1 : 0;
        ownOver25Ms += ownMs > 25 ? 1 : 0;
        ++probes;
    }
};

using Clock = std::chrono::steady_clock;
using Interval = std::pair<Clock::time_point, Clock::time_point>;

// A thread that sleeps 10 ms at a time and keeps each of its own gaps over 25 ms (less its wait
// for a core): stalls of the whole machine, since it does nothing else.
class MachineStallWatch {
  public:
    MachineStallWatch()
        : thread_([this] {
              Clock::time_point last = Clock::now();
              ThreadSchedule lastSchedule = ReadThreadSchedule();
              while (!stop_.load()) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
                  const Clock::time_point now = Clock::now();
                  const ThreadSchedule schedule = ReadThreadSchedule();
                  const double ownMs =
                      std::chrono::duration<double, std::milli>(now - last).count() -
                      (schedule.waitMs - lastSchedule.waitMs);
                  if (ownMs > 25) {
                      const std::lock_guard<std::mutex> hold(mutex_);
                      stalls_.emplace_back(last, now);
                  }
                  last = now;
                  lastSchedule = schedule;
              }
          }) {}
    ~MachineStallWatch() {
        stop_.store(true);
        thread_.join();
    }
    std::vector<Interval> Stalls() {
        const std::lock_guard<std::mutex> hold(mutex_);
        return stalls_;
    }

  private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Interval> stalls_;
    std::thread thread_; // last: starts once the members above exist
};

bool Overlaps(const Interval& gap, const std::vector<Interval>& stalls) {
    return std::any_of(stalls.begin(), stalls.end(), [&](const Interval& stall) {
        return stall.first < gap.second && gap.first < stall.second;
    });
}

// Over the serial port instead: `tressel-bus serve-serial` on the demo network, in a process of its
// own as a person would run it, answering each round trip after a converter's latency (1 ms);
// the demo's tag as a local file in the working folder.
struct SerialScan {
    explicit SerialScan(const ScratchFolder& folder) {
        const std::string demo = TRESSEL_DEMO_DIR;
        ChildSetup setup;
        setup.args = {"serve-serial",        demo + "/network.toml", "--link",
                      folder.File("ttySIM"), "--latency-us",         "1000"};
        setup.workDir = demo;
        adapter_ = std::make_unique<ChildProcess>(TRESSEL_BUS_PATH, setup);
        for (int i = 0; i < 500 && adapter_->OutSoFar().find('\n') == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::error_code copied;
        std::filesystem::copy_file(demo + "/plant_room.tagd", folder.File("TAGD.0"),
                                   std::filesystem::copy_options::overwrite_existing, copied);
        ok = adapter_->OutSoFar().find('\n') != std::string::npos && !copied;
        before_ = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
        setenv("ZOLT_SERIAL", folder.File("ttySIM").c_str(), 1);
        setenv("ZOLT_PORT", "1,6", 1);
    }
    ~SerialScan() {
        unsetenv("ZOLT_SERIAL");
        unsetenv("ZOLT_PORT");
        std::filesystem::current_path(before_);
        adapter_->Signal(SIGTERM);
        adapter_->Wait(10);
    }
    bool ok = false;

  private:
    std::unique_ptr<ChildProcess> adapter_;
    std::filesystem::path before_;
};

void EventLoopGapWhileScanning(benchmark::State& state, bool serial) {
    const ScratchFolder lockFolder("tressel-gap");
    if (lockFolder.Path().empty()) {
        state.SkipWithError("no temporary folder for the port locks");
        return;
    }
    // The scan's thread and the stall watch (which inherits this) on one processor.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(std::max(0, sched_getcpu()), &one);
    sched_setaffinity(0, sizeof one, &one);
    const int passes = static_cast<int>(state.range(0));
    const auto timeBound = std::chrono::seconds(30) * passes;
    GapFigures gaps;
    std::vector<std::pair<Interval, double>> longOwnGaps; // each with its own length
    std::vector<Interval> machineStalls;
    double secondsPerPass = 0;
    int passesDone = 0;
    for (auto _ : state) {
        OsUseRealClock();
        SimSetLockDirectory(lockFolder.Path().c_str());
        SimLoadDemoNetwork();
        std::unique_ptr<SerialScan> overSerial;
        if (serial) {
            overSerial = std::make_unique<SerialScan>(lockFolder);
            if (!overSerial->ok) {
                state.SkipWithError("no simulated serial adapter");
                return;
            }
        }
        ResetDeviceAttemptsForTests();
        ResetScanCycle();
        TerminateRequest terminate;
        TSensorMainForm form(terminate);
        SensorMainForm = &form;
        form.show(); // start-up; the scan timer runs from here
        MachineStallWatch machine;

        Clock::time_point last = Clock::now();
        const Clock::time_point start = last;
        ThreadSchedule lastSchedule = ReadThreadSchedule();
        QEventLoop loop;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            const ThreadSchedule schedule = ReadThreadSchedule();
            const double gapMs = std::chrono::duration<double, std::milli>(now - last).count();
            gaps.Add(gapMs,
                     {schedule.cpuMs - lastSchedule.cpuMs, schedule.waitMs - lastSchedule.waitMs});
            const double ownMs = gapMs - (schedule.waitMs - lastSchedule.waitMs);
            if (ownMs > 25) {
                longOwnGaps.push_back({{last, now}, ownMs});
            }
            last = now;
            lastSchedule = schedule;
            if (form.PassesDone() >= passes || now - start > timeBound) {
                loop.quit();
            }
        });
        probe.start();
        loop.exec();
        passesDone = form.PassesDone();
        secondsPerPass =
            std::chrono::duration<double>(Clock::now() - start).count() / std::max(1, passesDone);
        machineStalls = machine.Stalls();
        SensorMainForm = nullptr;
    }
    int ownNotMachine = 0;
    double longestOwnNotMachineMs = 0;
    for (const auto& [interval, ownMs] : longOwnGaps) {
        if (!Overlaps(interval, machineStalls)) {
            ++ownNotMachine;
            longestOwnNotMachineMs = std::max(longestOwnNotMachineMs, ownMs);
        }
    }
    if (passesDone < passes) {
        state.SkipWithError("the time bound ended the run before its passes");
    }
    state.counters["longest_gap_ms"] = gaps.longestMs;
    state.counters["longest_gap_cpu_ms"] = gaps.longestCpuMs;
    state.counters["longest_gap_core_wait_ms"] = gaps.longestWaitMs;
    state.counters["longest_gap_asleep_ms"] = gaps.longestSleepMs;
    state.counters["longest_own_gap_ms"] = gaps.longestOwnMs;
    state.counters["longest_own_gap_asleep_ms"] = gaps.longestOwnSleepMs;
    state.counters["gaps_over_25ms"] = gaps.over25Ms;
    state.counters["own_gaps_over_25ms"] = gaps.ownOver25Ms;
    state.counters["machine_stalls_over_25ms"] = static_cast<double>(machineStalls.size());
    state.counters["own_gaps_over_25ms_not_machine"] = ownNotMachine;
    state.counters["longest_own_gap_not_machine_ms"] = longestOwnNotMachineMs;
    state.counters["probes"] = gaps.probes;
    state.counters["passes"] = passesDone;
    state.counters["seconds_per_pass"] = secondsPerPass;
    SimSetLockDirectory(nullptr);
}

void BM_EventLoopGapWhileScanning(benchmark::State& state) {
    EventLoopGapWhileScanning(state, false);
}

void BM_EventLoopGapOverSerial(benchmark::State& state) {
    EventLoopGapWhileScanning(state, true);
}

BENCHMARK(BM_EventLoopGapWhileScanning)->Arg(5)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_EventLoopGapOverSerial)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
