// Readings through a real local broker at QoS 1: how many a second arrive at a subscriber with
// none lost, the process's CPU per reading, and what Accept costs the scan, with the broker there
// and with it away (queueing and dropping at the bound).
#include "process_usage.h"

#include "publish/mqtt_publisher.h"
#include "tests/publish/test_broker.h"
#include "tests/publish/test_subscriber.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWaitMs = 60000;

// Shaped like the demo network's readings: a few sensors of each kind, one value or two.
Reading DemoLikeReading(int index) {
    static const char* const kKeys[] = {"1A-0-D6000000004711A2", "1A-1-120000000000AB05",
                                        "1A-2-1D00000000C0FFEE", "2B-0-D600000000BEEF01",
                                        "2B-1-D600000000BEEF02"};
    Reading reading;
    reading.timeMs = 1709280000000 + index * 100LL;
    reading.clusterId = "1A";
    reading.clusterRev = 1;
    reading.sensorKey = kKeys[index % 5];
    reading.description = "Office";
    reading.rom = reading.sensorKey.substr(5);
    if (index % 5 == 1) {
        reading.kind = ReadingKind::Level;
        reading.values = {{"channel0", 1, ""}, {"channel1", 0, ""}};
    } else {
        reading.kind = ReadingKind::Temperature;
        reading.values = {{"temperature", 20 + (index % 100) / 16.0,
                           "\xC2\xB0"
                           "C"}};
    }
    return reading;
}

void BM_ReadingsThroughBroker(benchmark::State& state) {
    const int readings = static_cast<int>(state.range(0));
    TestBroker broker;
    if (!broker.Start()) {
        state.SkipWithError("cannot start mosquitto");
        return;
    }
    double perSecond = 0, cpuUsPerReading = 0, acceptUsPerReading = 0;
    std::uint64_t received = 0, dropped = 0;
    for (auto _ : state) {
        TestSubscriber subscriber;
        if (!subscriber.Subscribe(broker.Port(), "tressel/bench/#")) {
            state.SkipWithError("cannot subscribe");
            return;
        }
        MqttSettings settings;
        std::string error;
        ApplyMqttUrl(broker.Url(), &settings, &error);
        settings.monitorId = "bench";
        settings.clientId = "bench-publisher";
        settings.queueBound = static_cast<std::size_t>(readings); // as fast as we can: no drops
        MqttPublisher publisher(settings);
        publisher.Start(&error);
        if (!publisher.WaitUntilSent(kWaitMs)) {
            state.SkipWithError("publisher did not connect");
            return;
        }
        const std::size_t expected = static_cast<std::size_t>(readings) + 1; // + "online"
        subscriber.WaitFor([&](const auto& got) { return got.size() >= 1; }, kWaitMs);

        const double cpuBefore = ProcessCpuMilliseconds();
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < readings; ++i) {
            publisher.Accept(DemoLikeReading(i));
        }
        const double acceptSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Polled, not waited for: a waiter woken at every message would cost as much CPU as the
        // publisher and the broker on a small machine.
        const Clock::time_point deadline = start + std::chrono::milliseconds(kWaitMs);
        while (subscriber.Count() < expected && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        cpuUsPerReading = (ProcessCpuMilliseconds() - cpuBefore) * 1000.0 / readings;
        perSecond = readings / seconds;
        acceptUsPerReading = acceptSeconds * 1e6 / readings;
        received = subscriber.Messages().size() - 1;
        dropped = publisher.Status().dropped;
    }
    state.counters["readings_per_s"] = perSecond;
    state.counters["cpu_us_per_reading"] = cpuUsPerReading;
    state.counters["accept_us_per_reading"] = acceptUsPerReading;
    state.counters["received"] = static_cast<double>(received);
    state.counters["lost"] = static_cast<double>(readings) - static_cast<double>(received);
    state.counters["dropped"] = static_cast<double>(dropped);
}

// The scan's side while no broker answers: Accept queues and, past the bound, drops the oldest.
void BM_AcceptWhileBrokerAway(benchmark::State& state) {
    TestBroker broker;
    broker.Start();
    MqttSettings settings;
    std::string error;
    ApplyMqttUrl(broker.Url(), &settings, &error);
    broker.Stop(); // the port is known; nothing listens there now
    settings.monitorId = "bench";
    settings.clientId = "bench-away";
    MqttPublisher publisher(settings);
    publisher.Start(&error);
    int index = 0;
    for (auto _ : state) {
        publisher.Accept(DemoLikeReading(index++));
    }
    state.counters["dropped"] = static_cast<double>(publisher.Status().dropped);
    state.counters["queued"] = static_cast<double>(publisher.Status().queued);
}

BENCHMARK(BM_ReadingsThroughBroker)
    ->Arg(20000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AcceptWhileBrokerAway)->Iterations(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
