// Many monitors publishing to one broker: headless tressel-sensor processes on the virtual clock,
// each on a simulated network of its own with its own monitor id, for 10 simulated minutes each
// (120 passes of 5 s), started in waves; a subscriber counts what arrives for each and compares
// it with the reading lines that monitor printed. Everything is killed after a wall-clock cap.
#include "monitor_fleet.h"

#include "history/sqlite_handle.h"
#include "tests/publish/test_broker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const std::string kSensor = TRESSEL_SENSOR_PATH;
constexpr int kPasses = 120; // a demo pass is 5 s on the virtual clock: 10 minutes
constexpr int kCapSeconds = 900;

int SecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - Clock::now());
    return std::max<int>(1, static_cast<int>(left.count()));
}

// Readings a monitor's store still notes as waiting for its publisher after its stop (what its
// next start would send); 0 without a store.
long long LeftPending(const ScratchFolder& folder) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(folder.File("data/tressel/history.sqlite").c_str(), &raw, SQLITE_OPEN_READONLY,
                    nullptr);
    SqliteDb db(raw);
    long long left = 0;
    QueryInteger(db.get(), "SELECT coalesce(sum(last_id - first_id + 1), 0) FROM delivery_pending",
                 &left, nullptr);
    return left;
}

// Runs one wave of monitors to their end (or kills them at the deadline); returns false when a
// monitor did not end by itself with status 0. `leftPending` adds what their stores still hold
// for their publishers.
bool RunWave(int first, int count, const std::string& url, bool history, Clock::time_point deadline,
             std::vector<std::vector<std::string>>* printed, long long* leftPending) {
    std::vector<std::unique_ptr<MonitorProcess>> wave;
    // With history each keeps its own store in its scratch folder (XDG_DATA_HOME).
    std::vector<std::string> args = {"--headless", "--passes", std::to_string(kPasses), "--mqtt",
                                     url};
    if (!history) {
        args.push_back("--no-history");
    }
    for (int i = first; i < first + count; ++i) {
        const std::string zoltPort = std::to_string(1 + i % 15) + ",9";
        wave.push_back(std::make_unique<MonitorProcess>(
            kSensor, "m" + std::to_string(i), args,
            std::vector<std::string>{"TRESSEL_VIRTUAL_CLOCK=1", "ZOLT_PORT=" + zoltPort}));
    }
    bool allEnded = true;
    for (auto& monitor : wave) {
        const Finished run = monitor->child->Wait(SecondsLeft(deadline));
        allEnded = allEnded && run.status == 0;
        printed->push_back(PrintedReadings(run.out));
        if (history) {
            *leftPending += LeftPending(*monitor->folder);
        }
    }
    return allEnded;
}

void BM_MonitorsPublishingToOneBroker(benchmark::State& state) {
    const int monitors = static_cast<int>(state.range(0));
    const int waveSize = static_cast<int>(state.range(1));
    const bool history = state.range(2) != 0;
    TestBroker broker;
    if (!broker.Start()) {
        state.SkipWithError("cannot start mosquitto");
        return;
    }
    std::size_t printedTotal = 0, missing = 0, duplicates = 0, unexpected = 0, failed = 0;
    long long leftPending = 0;
    double seconds = 0;
    for (auto _ : state) {
        TestSubscriber subscriber;
        if (!subscriber.Subscribe(broker.Port(), "tressel/#")) {
            state.SkipWithError("cannot subscribe");
            return;
        }
        const Clock::time_point start = Clock::now();
        const Clock::time_point deadline = start + std::chrono::seconds(kCapSeconds);
        std::vector<std::vector<std::string>> printed;
        for (int first = 0; first < monitors && Clock::now() < deadline; first += waveSize) {
            if (!RunWave(first, std::min(waveSize, monitors - first), broker.Url(), history,
                         deadline, &printed, &leftPending)) {
                ++failed;
            }
        }
        for (const auto& lines : printed) {
            printedTotal += lines.size();
        }
        // Each monitor's clean stop publishes "offline" after its readings.
        std::size_t scanned = 0, offline = 0, states = 0;
        subscriber.WaitFor(
            [&](const std::vector<ReceivedMessage>& got) {
                for (; scanned < got.size(); ++scanned) {
                    offline += got[scanned].payload == "offline";
                    states += got[scanned].topic.find("/state") != std::string::npos;
                }
                return offline >= printed.size() && states >= printedTotal;
            },
            SecondsLeft(deadline) * 1000);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const std::vector<ReceivedMessage> messages = subscriber.Messages();
        for (std::size_t i = 0; i < printed.size(); ++i) {
            const ReadingTally tally =
                CompareReadings(printed[i], PublishedReadings(messages, "m" + std::to_string(i)));
            missing += tally.missing;
            duplicates += tally.duplicates;
            unexpected += tally.unexpected;
        }
        if (printed.size() < static_cast<std::size_t>(monitors)) {
            state.SkipWithError("the wall-clock cap ended the run before every wave had run");
        }
    }
    state.counters["monitors"] = monitors;
    state.counters["wave"] = waveSize;
    state.counters["history"] = history;
    state.counters["printed"] = static_cast<double>(printedTotal);
    state.counters["missing"] = static_cast<double>(missing);
    state.counters["duplicates"] = static_cast<double>(duplicates);
    state.counters["unexpected"] = static_cast<double>(unexpected);
    state.counters["failed_waves"] = static_cast<double>(failed);
    state.counters["left_pending"] = static_cast<double>(leftPending);
    state.counters["readings_per_s"] = printedTotal / seconds;
}

// 50 monitors all at once, and in waves of 10 for a small machine; with a history store each
// (what the broker has not acknowledged at the stop waits there), and without.
BENCHMARK(BM_MonitorsPublishingToOneBroker)
    ->Args({50, 50, 1})
    ->Args({50, 10, 1})
    ->Args({50, 50, 0})
    ->ArgNames({"monitors", "wave", "history"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
