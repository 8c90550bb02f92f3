// A day of the demo network's readings (17,280 passes of 5 s) written into a history store under a
// remote-write output's delivery mark, then pushed from the store by the real pusher (its thread,
// its batches, its marks) to a real VictoriaMetrics started on a free loopback port. The time runs
// from the pusher's start until the store holds nothing more for it; every sample is then asked
// back from VictoriaMetrics and counted. Goal: 100 000 samples/s or more. push_bench's
// BM_CurlPostsTheSameBodies is the curl program posting bodies of the same size, for comparison.
// Figures are in docs/performance.md.
#include "demo_pass_readings.h"

#include "cluster/handler_binding.h"
#include "history/delivery_pending.h"
#include "history/history_store.h"
#include "push/remote_write_payload.h"
#include "push/store_pusher.h"
#include "tests/push/test_receiver.h"
#include "tests/support/pass_feed.h"
#include "tests/support/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

constexpr int kDayPasses = 17280;
constexpr std::int64_t kPassMs = 5000;
// Recent enough for the receiver's retention, far enough back to be a backlog.
const std::int64_t kStartMs = (std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count() /
                               kPassMs * kPassMs) -
                              2LL * 24 * 3600 * 1000;
constexpr const char* kKey = "bench-remote-write";

const std::vector<Reading>& Demo() {
    static std::vector<Reading> demo;
    if (demo.empty()) {
        const ScratchFolder locks("tressel-spbench");
        demo = DemoPassReadings(locks.Path());
    }
    return demo;
}

std::vector<Reading> Pass(int n) {
    std::vector<Reading> pass = Demo();
    for (Reading& r : pass) {
        r.timeMs = kStartMs + n * kPassMs + (r.timeMs % kPassMs);
        if (r.kind == ReadingKind::Temperature && !r.values.empty()) {
            r.values[0].value += (n % 97) * 0.0625;
        }
    }
    return pass;
}

// The samples a pass makes (the info series left out, as the receiver's count leaves it out).
std::size_t SamplesPerPass() {
    std::vector<StoredReading> batch;
    for (const Reading& r : Pass(0)) {
        batch.push_back({static_cast<std::int64_t>(batch.size() + 1), r});
    }
    std::size_t samples = 0;
    RemoteWriteRequest(batch, &samples);
    return samples;
}

// True once the store holds nothing more for the pusher's key.
bool Delivered(DeliveryOutbox& outbox) {
    std::vector<StoredReading> left;
    std::int64_t lastPending = 0;
    std::string error;
    return outbox.Next(0, 1, &left, &lastPending, &error) && left.empty() && lastPending == 0;
}

void BM_DayFromStoreToVictoriaMetrics(benchmark::State& state) {
    TestReceiver receiver(ReceiverKind::VictoriaMetrics);
    if (!receiver.Installed() || !receiver.Start()) {
        state.SkipWithError("victoria-metrics is not installed or did not start");
        return;
    }
    const ScratchFolder folder("tressel-spbench");
    const std::string path = folder.File("h.sqlite");
    std::string error;
    {
        auto store = HistoryStore::Open(path, kDefaultKeepDays, &error);
        if (!store || !store->NoteDeliveriesFor("remote_write", kKey)) {
            state.SkipWithError(("the store did not open: " + error).c_str());
            return;
        }
        for (int n = 0; n < kDayPasses; ++n) {
            for (const Reading& r : Pass(n)) {
                Feed(*store).Accept(r);
            }
            Feed(*store).PassEnded(kStartMs + n * kPassMs + kPassMs - 1);
        }
    }
    auto outbox = DeliveryOutbox::Open(path, kKey, &error);
    if (!outbox) {
        state.SkipWithError(error.c_str());
        return;
    }
    PushSettings settings;
    settings.enabled = true;
    settings.url = "http://127.0.0.1:" + std::to_string(receiver.Port()) + "/api/v1/write";
    PushStatus status;
    for (auto _ : state) {
        StorePusher pusher(settings, RemoteWriteFormat(), path, kKey);
        const auto start = std::chrono::steady_clock::now();
        if (!pusher.Start(&error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Bounded: a day's push far slower than the goal is a failure, not a wait.
        const auto deadline = start + std::chrono::minutes(5);
        while (!Delivered(*outbox) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto end = std::chrono::steady_clock::now();
        status = pusher.Status();
        pusher.Stop();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!Delivered(*outbox)) {
            state.SkipWithError("the store still holds readings for the pusher after 5 minutes");
            return;
        }
    }
    const std::size_t expected = SamplesPerPass() * kDayPasses;
    // The receiver makes what it took searchable within a second or so.
    std::size_t held = 0;
    for (int tries = 0; tries < 60 && held != expected; ++tries) {
        held = receiver.Samples().size();
        if (held != expected) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    state.counters["readings"] = static_cast<double>(Demo().size() * kDayPasses);
    state.counters["samples"] = static_cast<double>(expected);
    state.counters["held_samples"] = static_cast<double>(held);
    state.counters["batches"] = static_cast<double>(status.sentBatches);
    state.counters["refused_batches"] = static_cast<double>(status.failedBatches);
    state.SetItemsProcessed(static_cast<std::int64_t>(expected * state.iterations()));
    if (held != expected || status.failedBatches != 0) {
        state.SkipWithError(("VictoriaMetrics holds " + std::to_string(held) + " samples of " +
                             std::to_string(expected))
                                .c_str());
    }
}
BENCHMARK(BM_DayFromStoreToVictoriaMetrics)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BindClusterHandlers();
    Demo(); // the demo pass is made once, outside every measurement
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
