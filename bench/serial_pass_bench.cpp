// The scan cycle over the serial port, on the simulated adapter: one pass of the demo network
// (its tag as a local file) and of 50 thermometers, converted each on its own and together.
// What the line carries in the pass is counted (resets, slots, round trips) and turned into the
// time a real line takes: each slot 86.8 us at 115200 baud, each reset 1.04 ms at 9600 baud with
// the change of speed, each round trip the USB-serial converter's latency (SERIAL_LATENCY_US,
// 1000 by default). Beside it, the floor for the same exchanges: the same slots and resets, and
// a round trip only for each reset and each answer the driver must have before it can go on.
// Goal: line time within 1.10 x the floor. docs/performance.md keeps the figures.
#include "app/program/scan_cycle.h"
#include "app/program/scan_driver.h"
#include "app/program/tag_table.h"
#include "bus/bus_globals.h"
#include "bus/segment_conversion.h"
#include "bus/tag_file_search.h"
#include "cluster/handler_binding.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/serial/serial_backend.h"
#include "platform/zolt/serial/serial_wire.h"
#include "platform/zolt/serial_sim/simulated_adapter.h"
#include "platform/zolt/sim/sim_control.h"
#include "platform/zolt/zolt.h"
#include "router/output_router.h"
#include "tests/support/thermometer_network.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Passes run; the last is measured, once the discovery has settled.
constexpr int kPasses = 6;
constexpr long kTickLimit = 1'000'000;

std::string& LinkPath() {
    static std::string path;
    return path;
}

double LatencyMicros() {
    const char* setting = std::getenv("SERIAL_LATENCY_US");
    return setting != nullptr ? std::atof(setting) : 1000.0;
}

class ResultCounter : public OutputTarget {
  public:
    void AddOutput(int, const char* line) override {
        if (line != nullptr && std::strstr(line, "RESULT:") != nullptr) {
            ++results;
        }
    }
    long results = 0;
};

// The tag images written into a network file as hex.
std::vector<std::vector<std::uint8_t>> TagImages(const std::string& network) {
    std::vector<std::vector<std::uint8_t>> images;
    const std::string open = "hex = \"\"\"";
    for (std::size_t at = network.find(open); at != std::string::npos;
         at = network.find(open, at)) {
        at += open.size();
        const std::size_t end = network.find("\"\"\"", at);
        std::vector<std::uint8_t> image;
        std::string digits;
        for (std::size_t i = at; i < end; ++i) {
            if (std::isxdigit(static_cast<unsigned char>(network[i])) != 0) {
                digits += network[i];
            }
        }
        for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
            image.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
        }
        images.push_back(image);
        at = end;
    }
    return images;
}

std::vector<std::uint8_t> DemoTag() {
    std::ifstream in(std::string(TRESSEL_DEMO_DIR) + "/plant_room.tagd", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct LineFigures {
    zolt::SerialCounts counts;
    long results = 0;
    bool ok = false;
};

zolt::SerialCounts Minus(const zolt::SerialCounts& a, const zolt::SerialCounts& b) {
    return {a.resets - b.resets, a.slots - b.slots, a.roundTrips - b.roundTrips,
            a.neededTrips - b.neededTrips};
}

LineFigures RunPasses(const std::string& network, ConvertMode mode) {
    LineFigures figures;
    OsUseVirtualClock(0);
    char error[256] = "";
    if (network.empty() ? SimLoadDemoNetwork() != 1
                        : SimLoadNetworkText(network.c_str(), error, sizeof error) != 1) {
        return figures;
    }
    zolt::SimulatedAdapter adapter;
    std::string why;
    if (!adapter.Start(LinkPath(), &why)) {
        return figures;
    }
    ResetDeviceAttemptsForTests();
    ResetScanCycle();
    ResetOutputRouter();
    SetConvertMode(mode);
    ResultCounter counter;
    OutputTarget* before = SetOutputTarget(&counter);
    TagTable table;
    for (const auto& image :
         network.empty() ? std::vector<std::vector<std::uint8_t>>{DemoTag()} : TagImages(network)) {
        table.AddTag(image.data(), static_cast<std::int32_t>(image.size()));
    }
    int passes = 0;
    zolt::SerialCounts passStart = zolt::SerialBusCounts();
    long resultsBefore = 0;
    for (long tick = 0; tick < kTickLimit && passes < kPasses; ++tick) {
        if (ScanTickWaits()) {
            OsAdvanceClock(kScanIntervalMs);
        }
        if (ScanTick(
                table, [](int) {}, nullptr) == EndPass) {
            ++passes;
            figures.counts = Minus(zolt::SerialBusCounts(), passStart);
            figures.results = counter.results - resultsBefore;
            passStart = zolt::SerialBusCounts();
            resultsBefore = counter.results;
        }
    }
    SetOutputTarget(before);
    SetConvertMode(ConvertMode::Each);
    figures.ok = passes == kPasses && table.TagCount() > 0;
    return figures;
}

void Report(benchmark::State& state, const std::string& network, ConvertMode mode) {
    LineFigures figures;
    for (auto _ : state) {
        figures = RunPasses(network, mode);
    }
    if (!figures.ok) {
        state.SkipWithError("the network did not load or the passes did not end");
        return;
    }
    const zolt::SerialCounts& c = figures.counts;
    const double latency = LatencyMicros();
    const double bus = static_cast<double>(c.slots) * zolt::kSlotMicrosOnLine +
                       static_cast<double>(c.resets) * zolt::kResetMicrosOnLine;
    const double line = bus + static_cast<double>(c.roundTrips) * latency;
    const double floor = bus + static_cast<double>(c.resets + c.neededTrips) * latency;
    state.counters["line_ms"] = line / 1000.0;
    state.counters["floor_ms"] = floor / 1000.0;
    state.counters["x_floor"] = line / floor;
    state.counters["resets"] = static_cast<double>(c.resets);
    state.counters["slots"] = static_cast<double>(c.slots);
    state.counters["round_trips"] = static_cast<double>(c.roundTrips);
    state.counters["results"] = static_cast<double>(figures.results);
}

ConvertMode ModeOf(std::int64_t arg) {
    return arg != 0 ? ConvertMode::Together : ConvertMode::Each;
}

void BM_SerialDemoPass(benchmark::State& state) {
    Report(state, "", ModeOf(state.range(0)));
}

void BM_SerialThermometerPass(benchmark::State& state) {
    ThermometerNetwork shape;
    shape.thermometers = static_cast<int>(state.range(0));
    Report(state, ThermometerNetworkText(shape), ModeOf(state.range(1)));
}

BENCHMARK(BM_SerialDemoPass)
    ->ArgName("together")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialThermometerPass)
    ->ArgNames({"thermometers", "together"})
    ->ArgsProduct({{50}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string folder = (std::filesystem::temp_directory_path() / "tressel-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        return 1;
    }
    SimSetLockDirectory(folder.c_str());
    LinkPath() = folder + "/ttySIM";
    setenv("ZOLT_SERIAL", LinkPath().c_str(), 1);
    unsetenv("ZOLT_PORT");
    ZTReadDefaultPort(&PortNum, &PortType); // port 1 of the serial type, as --serial gives
    BindClusterHandlers();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SimSetLockDirectory(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
