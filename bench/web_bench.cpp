// The web view's costs:
//  - /metrics of a 200-sensor network, answered over a loopback connection (goal: under 5 ms);
//  - a day of one sensor's readings (one a second) from /api/readings, every reading and the
//    buckets the dashboard asks for (goal: under 100 ms);
//  - what one reading costs the scan's thread with 100 event-stream clients connected;
//  - the real program's pass time with 100 event-stream clients and a scrape a second against
//    none (goal: within 1 %), and its CPU time per pass.
#include "history/history_store.h"
#include "tests/service/service_process.h"
#include "tests/support/pass_feed.h"
#include "tests/web/http_test_client.h"
#include "web/web_server.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <regex>
#include <thread>

namespace {

constexpr int kDaySeconds = 86400;

// CPU time of the whole process (the server's threads too), in milliseconds: on a shared
// machine the wall time mostly says how busy the others are.
double ProcessCpuMs() {
    // RUSAGE_SELF covers the threads of this process but not its children, so BM_ProgramPassTime
    // takes the program's CPU time from its exit instead.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

Reading Temperature(const std::string& key, double value, std::int64_t timeMs) {
    Reading reading;
    reading.timeMs = timeMs;
    reading.clusterId = "44454D4F01";
    reading.clusterRev = 1;
    reading.sensorKey = key;
    reading.description = "Room " + key;
    reading.rom = "D6000000004711A2";
    // The milliseconds within the second become the fraction of the value: 20 at time 1500 gives
    // 20.5. At whole seconds, as in BM_ReadingsOneDay, the value stays exactly 20.
    reading.values = {{"temperature", value + static_cast<double>(timeMs % 1000) / 1000.0, "°C"}};
    return reading;
}

// Gives null when the server cannot start, and the error text is dropped, so each caller checks
// before use. The port is not chosen here; callers ask the running server for it.
std::unique_ptr<WebServer> StartServer(const std::string& historyPath) {
    WebServerSetup setup;
    setup.settings.enabled = true;
    setup.settings.address = "127.0.0.1";
    // Must stay above the largest client count below, 100 event streams, or some of them could be
    // refused.
    setup.settings.maxConnections = 256;
    setup.historyPath = historyPath;
    setup.version = "1.00";
    setup.now = [] { return std::int64_t{0}; };
    auto server = std::make_unique<WebServer>(setup);
    std::string error;
    return server->Start(&error) ? std::move(server) : nullptr;
}

void BM_Metrics200Sensors(benchmark::State& state) {
    auto server = StartServer("");
    if (server == nullptr) {
        state.SkipWithError("the server did not start");
        return;
    }
    for (int i = 0; i < 200; ++i) {
        Feed(server->Sink()).Accept(Temperature("sensor-" + std::to_string(i), 20, 1000));
    }
    Feed(server->Sink()).PassEnded(2000);
    std::size_t bytes = 0;
    const double cpuBefore = ProcessCpuMs();
    for (auto _ : state) {
        const HttpAnswer answer = Get(server->Port(), "/metrics");
        if (answer.status != 200) {
            state.SkipWithError("/metrics did not answer 200");
            return;
        }
        bytes = answer.body.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["process_cpu_ms"] =
        (ProcessCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Metrics200Sensors)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A history of a day of one sensor's readings (one a second), beside those of nine other
// sensors (one every 10 s), an hour a transaction.
bool WriteDayHistory(const std::string& path, std::string* error) {
    auto store = HistoryStore::Open(path, 36500, error);
    if (store == nullptr) {
        return false;
    }
    const std::int64_t start = 1'700'000'000'000;
    for (int second = 0; second < kDaySeconds; ++second) {
        const std::int64_t t = start + second * 1000LL;
        Feed(*store).Accept(Temperature("watched", 20, t));
        if (second % 10 == 0) {
            for (int other = 0; other < 9; ++other) {
                Feed(*store).Accept(Temperature("other-" + std::to_string(other), 20, t));
            }
        }
        if (second % 3600 == 3599) {
            Feed(*store).PassEnded(t);
        }
    }
    return true;
}

// The day's readings from /api/readings: `query` is added to the sensor and range; each answer
// holds `count` items (one a line). HTTP/1.0, or HTTP/1.1 as a browser asks (answered chunked).
void ReadDay(benchmark::State& state, const std::string& query, const char* count,
             bool chunked = false) {
    ScratchFolder folder("tressel-web-bench");
    const std::string path = folder.File("history.sqlite");
    std::string error;
    if (!WriteDayHistory(path, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto server = StartServer(path);
    if (server == nullptr) {
        state.SkipWithError("the server did not start");
        return;
    }
    std::size_t items = 0;
    std::size_t bytes = 0;
    const double cpuBefore = ProcessCpuMs();
    for (auto _ : state) {
        const std::string target = "/api/readings?sensor=watched&from=2023-11-14T22:13:20Z"
                                   "&to=2023-11-15T22:13:20Z" +
                                   query;
        const HttpAnswer answer =
            chunked
                ? SendRaw("127.0.0.1", server->Port(),
                          "GET " + target + " HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n")
                : Get(server->Port(), target);
        if (answer.status != 200) {
            state.SkipWithError(
                ("/api/readings answered " + std::to_string(answer.status) + ": " + answer.body)
                    .c_str());
            return;
        }
        items =
            static_cast<std::size_t>(std::count(answer.body.begin(), answer.body.end(), '\n') - 1);
        bytes = answer.body.size();
    }
    state.counters[count] = static_cast<double>(items);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["process_cpu_ms"] =
        (ProcessCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
}

// Every reading of the day (goal: under 100 ms).
void BM_ReadingsOneDay(benchmark::State& state) {
    ReadDay(state, "", "readings");
}
BENCHMARK(BM_ReadingsOneDay)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same as a browser gets it: HTTP/1.1, chunked (the chunk lines are counted in `readings`'s
// place as they fall, so only the time and bytes say anything).
void BM_ReadingsOneDayChunked(benchmark::State& state) {
    ReadDay(state, "", "lines", true);
}
BENCHMARK(BM_ReadingsOneDayChunked)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// What the dashboard asks for a day: buckets of `step` seconds, about a point a pixel of its
// plot (90 s: 960 buckets).
void BM_ReadingsOneDayStep(benchmark::State& state) {
    ReadDay(state, "&step=" + std::to_string(state.range(0)), "buckets");
}
BENCHMARK(BM_ReadingsOneDayStep)->Arg(90)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The scan thread's share: one reading through the web view's sink, with `clients` event-stream
// clients reading on threads of their own.
void BM_SinkReadingWithClients(benchmark::State& state) {
    auto server = StartServer("");
    if (server == nullptr) {
        state.SkipWithError("the server did not start");
        return;
    }
    const int clients = static_cast<int>(state.range(0));
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < clients; ++i) {
        readers.emplace_back([&] {
            EventReader events(server->Port());
            std::string name, data;
            while (!stop.load()) {
                events.Next(&name, &data, 100);
            }
        });
    }
    for (int i = 0; i < 200 && server->Events().ClientCount() < static_cast<std::size_t>(clients);
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::int64_t t = 0;
    for (auto _ : state) {
        ++t;
        Feed(server->Sink()).Accept(Temperature("sensor-" + std::to_string(t % 200), 20, t));
        if (t % 200 == 0) {
            Feed(server->Sink()).PassEnded(t);
        }
    }
    state.counters["clients"] = static_cast<double>(server->Events().ClientCount());
    state.counters["dropped"] = static_cast<double>(server->Events().DroppedCount());
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
}
BENCHMARK(BM_SinkReadingWithClients)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

// The pass durations the program reports, summed and counted.
bool PassFigures(int port, double* sum, double* count) {
    const std::string body = Get(port, "/metrics").body;
    // The leading line end ties the match to the start of a line, so comment lines that mention
    // the metric are not taken for it.
    static const std::regex sumLine("\ntressel_pass_duration_seconds_sum ([0-9.eE+-]+)");
    static const std::regex countLine("\ntressel_pass_duration_seconds_count ([0-9]+)");
    std::smatch s, c;
    if (!std::regex_search(body, s, sumLine) || !std::regex_search(body, c, countLine)) {
        return false;
    }
    *sum = std::stod(s[1].str());
    *count = std::stod(c[1].str());
    return true;
}

// The real program on the demo network and the real clock for `seconds` after its first pass;
// with `clients` event-stream readers and, when there are any, a scrape a second.
void BM_ProgramPassTime(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    const int seconds = 60;
    for (auto _ : state) {
        ScratchFolder folder("tressel-web-bench");
        const int port = FreeLoopbackPort();
        ChildProcess program(
            TRESSEL_SENSOR_PATH,
            InFolder(folder, {"--headless", "--history", folder.File("history.sqlite"), "--http",
                              "127.0.0.1:" + std::to_string(port)}));
        double sum0 = 0, count0 = 0;
        // Tries up to 600 times, 100 ms apart, until the program answers and has counted a pass,
        // so start-up stays out of the measured time.
        for (int i = 0; i < 600 && (!PassFigures(port, &sum0, &count0) || count0 < 1); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::atomic<bool> stop{false};
        std::vector<std::thread> load;
        for (int i = 0; i < clients; ++i) {
            load.emplace_back([&] {
                EventReader events(port);
                std::string name, data;
                while (!stop.load()) {
                    events.Next(&name, &data, 100);
                }
            });
        }
        if (clients > 0) {
            load.emplace_back([&] {
                while (!stop.load()) {
                    Get(port, "/metrics");
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                }
            });
        }
        // Read again now that the load is running, so that the difference covers only passes from
        // here on.
        PassFigures(port, &sum0, &count0);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        double sum1 = 0, count1 = 0;
        // Must come before the signal, since the program can no longer be asked once it has ended.
        PassFigures(port, &sum1, &count1);
        stop = true;
        // The scraping thread sees the flag only after its sleep, so joining can take about a
        // second more.
        for (std::thread& thread : load) {
            thread.join();
        }
        program.Signal(SIGTERM);
        const Finished end = program.Wait(30);
        const double passes = count1 - count0;
        state.counters["passes"] = passes;
        // The sums are in seconds: from 2 to 62 over 12 passes gives 5000 ms a pass. Without a
        // finished pass the figure is 0 instead of a division by zero.
        state.counters["pass_ms"] = passes > 0 ? 1000 * (sum1 - sum0) / passes : 0;
        // The CPU time covers the program's whole life, start-up included, so it is divided by all
        // the passes counted, not just those of the measured minute.
        state.counters["cpu_ms_per_pass"] = count1 > 0 ? 1000 * end.cpuSeconds / count1 : 0;
    }
}
BENCHMARK(BM_ProgramPassTime)->Arg(0)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
