// The pushers' speed: a batch of demo readings made into a remote-write body (protobuf, snappy)
// or line-protocol lines, and posted to a real VictoriaMetrics started on a free loopback port,
// beside the curl program posting the same bodies (what the HTTP side costs without us).
// Figures are samples per second; docs/performance.md keeps them.
#include "cluster/handler_binding.h"
#include "demo_pass_readings.h"
#include "push/http_post.h"
#include "push/line_protocol.h"
#include "push/remote_write_payload.h"
#include "tests/push/test_receiver.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

constexpr std::int64_t kStartMs = 1709280000000;
constexpr std::int64_t kPassMs = 5000;

// `count` readings of the demo network's passes, one pass after another.
std::vector<StoredReading> DemoBatch(std::size_t count) {
    static std::vector<Reading> demo;
    if (demo.empty()) {
        const ScratchFolder locks("tressel-pbench");
        demo = DemoPassReadings(locks.Path());
    }
    std::vector<StoredReading> batch;
    for (std::int64_t n = 0; batch.size() < count; ++n) {
        for (const Reading& reading : demo) {
            if (batch.size() == count) {
                break;
            }
            Reading r = reading;
            r.timeMs = kStartMs + n * kPassMs + (r.timeMs % kPassMs);
            batch.push_back({static_cast<std::int64_t>(batch.size() + 1), r});
        }
    }
    return batch;
}

void BM_RemoteWriteBody(benchmark::State& state) {
    const auto batch = DemoBatch(static_cast<std::size_t>(state.range(0)));
    std::size_t samples = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RemoteWriteBody(batch, &samples));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples));
}
BENCHMARK(BM_RemoteWriteBody)->Arg(5000);

void BM_LineProtocolBody(benchmark::State& state) {
    const auto batch = DemoBatch(static_cast<std::size_t>(state.range(0)));
    std::size_t points = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LineProtocolBody(batch, &points));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points));
}
BENCHMARK(BM_LineProtocolBody)->Arg(5000);

// Made and posted to VictoriaMetrics, batch after batch (later batches carry later times).
void BM_RemoteWriteToVictoriaMetrics(benchmark::State& state) {
    TestReceiver receiver(ReceiverKind::VictoriaMetrics);
    if (!receiver.Installed() || !receiver.Start()) {
        state.SkipWithError("victoria-metrics is not installed or did not start");
        return;
    }
    PushSettings settings;
    settings.url = "http://127.0.0.1:" + std::to_string(receiver.Port()) + "/api/v1/write";
    HttpPost post(settings, "Bearer", RemoteWriteFormat().headers);
    auto batch = DemoBatch(static_cast<std::size_t>(state.range(0)));
    std::size_t total = 0;
    for (auto _ : state) {
        for (StoredReading& stored : batch) {
            stored.reading.timeMs += kPassMs * 1000;
        }
        std::size_t samples = 0;
        const PostResult result = post.Post(RemoteWriteBody(batch, &samples));
        if (result.status != 204 && result.status != 200) {
            state.SkipWithError(
                ("HTTP " + std::to_string(result.status) + " " + result.problem).c_str());
            break;
        }
        total += samples;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(total));
}
BENCHMARK(BM_RemoteWriteToVictoriaMetrics)->Arg(5000)->UseRealTime();

// The curl program posting one prepared body, `count` times in one process (its connection kept).
void BM_CurlPostsTheSameBodies(benchmark::State& state) {
    if (!std::filesystem::exists("/usr/bin/curl")) {
        state.SkipWithError("curl is not installed");
        return;
    }
    TestReceiver receiver(ReceiverKind::VictoriaMetrics);
    if (!receiver.Installed() || !receiver.Start()) {
        state.SkipWithError("victoria-metrics is not installed or did not start");
        return;
    }
    const ScratchFolder folder("tressel-pbench");
    std::size_t samples = 0;
    folder.Write("body",
                 RemoteWriteBody(DemoBatch(static_cast<std::size_t>(state.range(0))), &samples));
    constexpr int kPosts = 20;
    const std::string url = "http://127.0.0.1:" + std::to_string(receiver.Port()) + "/api/v1/write";
    std::vector<std::string> args = {"-s", "-o", "/dev/null"};
    for (int i = 0; i < kPosts; ++i) {
        if (i > 0) {
            args.push_back("--next");
        }
        for (const char* arg : {"-H", "Content-Type: application/x-protobuf", "-H",
                                "Content-Encoding: snappy", "--data-binary"}) {
            args.push_back(arg);
        }
        args.push_back("@" + folder.File("body"));
        args.push_back(url);
    }
    std::size_t total = 0;
    for (auto _ : state) {
        const Finished done = RunChild("/usr/bin/curl", args);
        if (done.status != 0) {
            state.SkipWithError(("curl failed: " + done.err).c_str());
            break;
        }
        total += samples * kPosts;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(total));
}
BENCHMARK(BM_CurlPostsTheSameBodies)->Arg(5000)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BindClusterHandlers();
    DemoBatch(1); // the demo pass is made once, outside every measurement
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
