// A fleet of headless monitors pushing by remote write to one VictoriaMetrics through an outage
// of 60 s, on the real clock (the receiver's outage is on the wall clock): each monitor with its
// own history store, its own scratch folder and its own write URL, which has the receiver add a
// `monitor` label (VictoriaMetrics' extra_label), since all of them read the same simulated
// network. The receiver is stopped once every monitor's pushes arrive, started again after 60 s;
// once every monitor stored some passes more, what each store holds (tressel-history export,
// the monitors still running) is compared with what the receiver holds under its label up to the
// store's last reading: every sample exactly once, at its own time with its own value. Then the
// monitors are stopped, and what their stores still hold for their pushers is counted. Everything
// is bounded by a wall-clock cap. docs/performance.md keeps the figures.
#include "history/sqlite_handle.h"
#include "tests/push/sample_comparison.h"
#include "tests/push/test_receiver.h"
#include "tests/service/service_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
const std::string kSensor = TRESSEL_SENSOR_PATH;
const std::string kHistoryTool = TRESSEL_HISTORY_PATH;
constexpr int kOutageSeconds = 60;
constexpr int kCapSeconds = 300;

struct PushingMonitor {
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<ChildProcess> child;
    std::string History() const { return folder->File("h.sqlite"); }
};

std::string MonitorLabel(int i) {
    return "m" + std::to_string(i);
}

// What the receiver holds under one monitor's label, sorted.
std::vector<HeldSample> HeldFor(const TestReceiver& receiver, const std::string& monitor) {
    const std::string body = HttpGetBody(
        receiver.Port(), "/api/v1/export?match[]=" +
                             UrlEncoded("{monitor=\"" + monitor +
                                        "\",__name__!=\"tressel_sensor_info\",sensor!=\"\"}") +
                             "&start=0&end=4102444800");
    std::vector<HeldSample> held;
    std::istringstream lines(body);
    std::string line;
    while (std::getline(lines, line)) {
        const QJsonObject series =
            QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        const QJsonObject metric = series["metric"].toObject();
        const QJsonArray values = series["values"].toArray();
        const QJsonArray times = series["timestamps"].toArray();
        for (qsizetype i = 0; i < values.size() && i < times.size(); ++i) {
            held.push_back({metric["sensor"].toString().toStdString(),
                            metric["channel"].toString().toStdString(),
                            static_cast<long long>(times[i].toDouble()), values[i].toDouble()});
        }
    }
    std::sort(held.begin(), held.end());
    return held;
}

std::size_t StoredCount(const PushingMonitor& monitor) {
    std::string error;
    return StoredSamples(kHistoryTool, monitor.History(), *monitor.folder, &error).size();
}

// Readings a monitor's store still notes as waiting for its pusher after its stop.
long long LeftPending(const PushingMonitor& monitor) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(monitor.History().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    SqliteDb db(raw);
    long long left = 0;
    QueryInteger(db.get(), "SELECT coalesce(sum(last_id - first_id + 1), 0) FROM delivery_pending",
                 &left, nullptr);
    return left;
}

// Waits until `done` or the deadline; false at the deadline.
template <class Done> bool WaitUntil(Clock::time_point deadline, Done done) {
    while (!done()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return true;
}

void BM_FleetPushingThroughAnOutage(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    TestReceiver receiver(ReceiverKind::VictoriaMetrics);
    if (!receiver.Installed() || !receiver.Start()) {
        state.SkipWithError("victoria-metrics is not installed or did not start");
        return;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(receiver.Port()) +
                            "/api/v1/write?extra_label=monitor=";
    std::size_t stored = 0, held = 0, badMonitors = 0, failedStops = 0;
    long long leftPending = 0;
    std::string firstDifference;
    double catchUpSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(kCapSeconds);
        std::vector<PushingMonitor> fleet;
        for (int i = 0; i < count; ++i) {
            PushingMonitor monitor{std::make_unique<ScratchFolder>("tressel-pfbench"), nullptr};
            std::filesystem::create_directories(monitor.folder->File("config/tressel"));
            // Short waits between tries, so that the backlog starts soon after the outage.
            monitor.folder->Write("config/tressel/tressel.toml",
                                  "[remote_write]\nurl = \"" + url + MonitorLabel(i) +
                                      "\"\nretry_max_seconds = 2\ntimeout_seconds = 2\n");
            monitor.child = std::make_unique<ChildProcess>(
                kSensor, InFolder(*monitor.folder, {"--headless", "--history", monitor.History()},
                                  {"ZOLT_PORT=" + std::to_string(1 + i % 15) + ",9",
                                   "XDG_CONFIG_HOME=" + monitor.folder->File("config")}));
            fleet.push_back(std::move(monitor));
        }
        bool onTime = WaitUntil(deadline, [&] {
            for (int i = 0; i < count; ++i) {
                if (HeldFor(receiver, MonitorLabel(i)).empty()) {
                    return false;
                }
            }
            return true;
        });
        receiver.Stop();
        std::vector<std::size_t> storedAtOutage;
        for (const PushingMonitor& monitor : fleet) {
            storedAtOutage.push_back(StoredCount(monitor));
        }
        std::this_thread::sleep_for(std::chrono::seconds(kOutageSeconds));
        if (!receiver.Start()) {
            state.SkipWithError("victoria-metrics did not start again");
            return;
        }
        const Clock::time_point back = Clock::now();
        // Every monitor stored passes during the outage; wait until it holds what it stored then.
        onTime = onTime && WaitUntil(deadline, [&] {
                     for (int i = 0; i < count; ++i) {
                         if (HeldFor(receiver, MonitorLabel(i)).size() < storedAtOutage[i] + 1) {
                             return false;
                         }
                     }
                     return true;
                 });
        catchUpSeconds = std::chrono::duration<double>(Clock::now() - back).count();
        // What each store holds now, while the monitors run on: all of it must be held once.
        for (int i = 0; i < count; ++i) {
            std::string error;
            const std::vector<HeldSample> inStore =
                StoredSamples(kHistoryTool, fleet[i].History(), *fleet[i].folder, &error);
            long long lastMs = 0;
            for (const HeldSample& sample : inStore) {
                lastMs = std::max(lastMs, sample.timeMs);
            }
            // Up to the store's last reading: the passes after it are not compared.
            const auto heldUpTo = [&] {
                std::vector<HeldSample> all = HeldFor(receiver, MonitorLabel(i));
                std::erase_if(all, [&](const HeldSample& s) { return s.timeMs > lastMs; });
                return all;
            };
            std::vector<HeldSample> inReceiver;
            WaitUntil(std::min(deadline, Clock::now() + std::chrono::seconds(20)), [&] {
                inReceiver = heldUpTo();
                return inReceiver.size() >= inStore.size();
            });
            stored += inStore.size();
            held += inReceiver.size();
            std::string difference = error.empty() ? SampleDifference(inReceiver, inStore) : error;
            if (difference.empty() && inReceiver.size() != inStore.size()) {
                difference = std::to_string(inReceiver.size()) + " held of " +
                             std::to_string(inStore.size());
            }
            if (!difference.empty() || inStore.size() <= storedAtOutage[i]) {
                ++badMonitors;
                if (firstDifference.empty()) {
                    firstDifference =
                        MonitorLabel(i) + ": " +
                        (difference.empty() ? "stored nothing during the outage" : difference);
                }
            }
        }
        for (PushingMonitor& monitor : fleet) {
            monitor.child->Signal(SIGTERM);
        }
        for (PushingMonitor& monitor : fleet) {
            failedStops += monitor.child->Wait(30).status != 0;
            leftPending += LeftPending(monitor);
        }
        if (!onTime) {
            firstDifference = "the wall-clock cap ended the run; " + firstDifference;
        }
    }
    state.counters["monitors"] = count;
    state.counters["stored_samples"] = static_cast<double>(stored);
    state.counters["held_samples"] = static_cast<double>(held);
    state.counters["monitors_differing"] = static_cast<double>(badMonitors);
    state.counters["failed_stops"] = static_cast<double>(failedStops);
    state.counters["catch_up_s"] = catchUpSeconds;
    // Readings the stores still note for their pushers after the stop: sent at the next start.
    state.counters["left_pending_after_stop"] = static_cast<double>(leftPending);
    if (!firstDifference.empty()) {
        state.SkipWithError(firstDifference.c_str());
    }
}
BENCHMARK(BM_FleetPushingThroughAnOutage)
    ->Arg(20)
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
