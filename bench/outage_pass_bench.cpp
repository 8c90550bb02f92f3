// A broker outage against the scan: headless tressel-sensor on the real clock publishing to a
// broker that is stopped for 60 s and started again on the same port. Pass times come from the
// reading times the program prints (from one pass's first reading to the next's); those of the
// passes that began during the outage are compared with those before it. A subscriber also
// checks that every printed reading arrived once the client reconnected.
#include "monitor_fleet.h"

#include "tests/publish/test_broker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using SystemClock = std::chrono::system_clock;
const std::string kSensor = TRESSEL_SENSOR_PATH;
// The three phases add up to 110 s of sleeping, on top of the stop, restart and drain times.
constexpr auto kBefore = std::chrono::seconds(30);
constexpr auto kOutage = std::chrono::seconds(60);
constexpr auto kAfter = std::chrono::seconds(20);
constexpr int kDrainMs = 30000;

// "2024-03-01T08:00:00.900Z" as milliseconds since the epoch; -1 when not that shape.
double IsoMilliseconds(const std::string& text) {
    // Zeroed because get_time fills in only the fields its format names.
    std::tm parts{};
    std::istringstream in(text);
    in >> std::get_time(&parts, "%Y-%m-%dT%H:%M:%S");
    // The fraction is read as a whole number, so ".900" gives 900 ms; reading stops at the "Z".
    char dot = 0;
    int millis = 0;
    if (in.fail() || !(in >> dot >> millis) || dot != '.') {
        return -1;
    }
    // timegm takes the fields as UTC, so the result can be set against MillisecondsNow whatever
    // the local time zone.
    return static_cast<double>(timegm(&parts)) * 1000.0 + millis;
}

// A pass is filed under a phase by its start alone, so one that begins just before the stop and
// runs into the outage still counts as before it.
struct Pass {
    double startMs = 0;
    double seconds = 0; // to the next pass's start
};

// A pass starts with the sensor the first printed line names.
std::vector<Pass> PassTimes(const std::vector<std::string>& printed) {
    std::vector<double> starts;
    // The sensor part keeps its leading space on both sides of the comparison below. With nothing
    // printed it stays empty, and the result is an empty list.
    const std::string first =
        printed.empty() ? std::string() : printed.front().substr(printed.front().find(' '));
    for (const std::string& reading : printed) {
        if (reading.substr(reading.find(' ')) == first) {
            starts.push_back(IsoMilliseconds(reading.substr(0, reading.find(' '))));
        }
    }
    // Each length needs the following start, so the last pass is dropped: starts at 0, 5000 and
    // 10100 ms give two passes, of 5.0 s and 5.1 s.
    std::vector<Pass> passes;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        passes.push_back({starts[i - 1], (starts[i] - starts[i - 1]) / 1000.0});
    }
    return passes;
}

// Wall-clock time rather than a steady clock, because it is compared with the times the monitor
// prints.
double MillisecondsNow() {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(SystemClock::now().time_since_epoch())
            .count());
}

// Runs one monitor through the three phases, then ends it and sorts its passes by the stop and
// restart moments. The pass times come from the monitor's own output, so they can be worked out
// after it has ended; only the missing count depends on the subscriber.
void BM_PassTimesThroughBrokerOutage(benchmark::State& state) {
    TestBroker broker;
    if (!broker.Start()) {
        state.SkipWithError("cannot start mosquitto");
        return;
    }
    double beforeMean = 0, outageMean = 0, beforeWorstPct = 0, outageWorstPct = 0,
           afterWorstPct = 0;
    std::size_t passesBefore = 0, passesOutage = 0, passesAfter = 0, missing = 0, printedCount = 0;
    for (auto _ : state) {
        TestSubscriber subscriber;
        if (!subscriber.Subscribe(broker.Port(), "tressel/#")) {
            state.SkipWithError("cannot subscribe");
            return;
        }
        // Started after the subscription is made, so its first readings are counted too. No
        // virtual clock is set, since the passes must run in real time alongside the sleeps here.
        MonitorProcess monitor(kSensor, "outage",
                               {"--headless", "--no-history", "--mqtt", broker.Url()}, {});
        std::this_thread::sleep_for(kBefore);
        // Taken before the stop, while restartMs is taken after the start returns, so the outage
        // phase also covers the time the broker spends stopping and starting.
        const double stopMs = MillisecondsNow();
        broker.Stop();
        std::this_thread::sleep_for(kOutage);
        const bool restarted = broker.Start();
        const double restartMs = MillisecondsNow();
        std::this_thread::sleep_for(kAfter);
        // SIGTERM asks for a clean stop; the exit status is checked below, because a monitor that
        // was cut off would leave incomplete figures.
        monitor.child->Signal(SIGTERM);
        const Finished run = monitor.child->Wait(30);
        if (!restarted || run.status != 0) {
            state.SkipWithError("the broker did not restart or the monitor did not end cleanly");
            return;
        }
        const std::vector<std::string> printed = PrintedReadings(run.out);
        subscriber.WaitFor(
            [](const std::vector<ReceivedMessage>& got) {
                // A clean stop publishes "offline" after the readings, so once it is the newest
                // message the readings before it have arrived. Looking only at the last message
                // keeps an earlier "offline" from ending the wait once others have followed it. If
                // it never comes, the wait is bounded by kDrainMs and whatever has not arrived
                // shows up as missing.
                return !got.empty() && got.back().payload == "offline";
            },
            kDrainMs);
        missing =
            CompareReadings(printed, PublishedReadings(subscriber.Messages(), "outage")).missing;
        printedCount = printed.size();

        std::vector<double> before, outage, after;
        for (const Pass& pass : PassTimes(printed)) {
            (pass.startMs < stopMs      ? before
             : pass.startMs < restartMs ? outage
                                        : after)
                .push_back(pass.seconds);
        }
        // An empty phase gives 0 instead of a division by zero.
        const auto mean = [](const std::vector<double>& passes) {
            double sum = 0;
            for (double seconds : passes) {
                sum += seconds;
            }
            return passes.empty() ? 0.0 : sum / static_cast<double>(passes.size());
        };
        beforeMean = mean(before);
        outageMean = mean(outage);
        // Every pass, for a look at the spread behind the figures.
        for (const auto* phase : {&before, &outage, &after}) {
            std::fprintf(stderr, "%s:",
                         phase == &before   ? "before"
                         : phase == &outage ? "outage"
                                            : "after");
            for (double seconds : *phase) {
                std::fprintf(stderr, " %.3f", seconds);
            }
            std::fprintf(stderr, "\n");
        }
        // Largest distance from the mean before the outage, in percent and in either direction:
        // with a mean of 5.0 s, passes of 4.9 s and 5.2 s give 4. All three phases use that same
        // baseline, so the figure for the passes before the outage shows the ordinary spread to
        // judge the others by.
        const auto worst = [&](const std::vector<double>& passes) {
            double pct = 0;
            for (double seconds : passes) {
                pct = std::max(pct, std::fabs(seconds - beforeMean) / beforeMean * 100.0);
            }
            return pct;
        };
        beforeWorstPct = worst(before);
        outageWorstPct = worst(outage);
        afterWorstPct = worst(after);
        passesBefore = before.size();
        passesOutage = outage.size();
        passesAfter = after.size();
    }
    state.counters["pass_s_before"] = beforeMean;
    state.counters["pass_s_outage"] = outageMean;
    // Signed, unlike the worst deviations: a mean going from 5.0 s to 5.1 s gives 2, and faster
    // passes give a negative figure. It is 0 when there is no mean to compare with.
    state.counters["mean_change_pct"] =
        beforeMean > 0 ? (outageMean - beforeMean) / beforeMean * 100.0 : 0.0;
    state.counters["worst_dev_pct_before"] = beforeWorstPct;
    state.counters["worst_dev_pct_outage"] = outageWorstPct;
    state.counters["worst_dev_pct_after"] = afterWorstPct;
    state.counters["passes_before"] = static_cast<double>(passesBefore);
    state.counters["passes_outage"] = static_cast<double>(passesOutage);
    state.counters["passes_after"] = static_cast<double>(passesAfter);
    state.counters["printed"] = static_cast<double>(printedCount);
    state.counters["missing"] = static_cast<double>(missing);
}

// One iteration, since the results are assigned rather than summed and each run takes minutes.
// Real time is measured because this process mostly sleeps, so its CPU time would say little.
BENCHMARK(BM_PassTimesThroughBrokerOutage)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
