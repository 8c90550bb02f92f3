// The scan driver both modes run, on the demo network and the virtual clock: the clock's advance,
// the pass count and limit, the two stop rules, and the readings handed to the sink it was given.
#include "pass_recorder.h"

#include "app/program/scan_cycle.h"
#include "app/program/scan_driver.h"
#include "app/program/tag_table.h"
#include "bus/bus_globals.h"
#include "bus/tag_file_search.h"
#include "cluster/handler_binding.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/sim/sim_control.h"
#include "platform/zolt/zolt.h"
#include "readings/reading_sink.h"
#include "router/output_router.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Bounds every loop over ticks: a demo pass takes a few dozen.
constexpr int kMostTicks = 5000;

class ScanDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        BindClusterHandlers();
        before_ = SetOutputTarget(nullptr);
        StartAfresh();
    }
    // The demo network as a fresh program finds it, at the virtual clock's start.
    void StartAfresh() {
        OsUseVirtualClock(0);
        SimSetLockDirectory(folder_.Path().c_str());
        ASSERT_EQ(SimLoadDemoNetwork(), 1);
        ResetDeviceAttemptsForTests();
        ResetScanCycle();
        ZTReadDefaultPort(&PortNum, &PortType);
    }
    void TearDown() override {
        SetOutputTarget(before_);
        SimSetLockDirectory(nullptr);
        OsUseRealClock();
    }

    ScratchFolder folder_{"tressel-scandriver"};
    OutputTarget* before_ = nullptr;
    bool stop_ = false;
};

TEST_F(ScanDriverTest, EachTickMovesTheClockOnAndTheLimitEndsScanningAtThatPassEnd) {
    TagTable table;
    PassRecorder sink;
    ScanDriver driver(
        table, [](int) {}, [this] { return stop_; }, ScanDriver::StopRule::AtOnce);
    driver.SetReadingSink(&sink);
    driver.SetPassLimit(2);
    // Each pass end is told once, after the sink has the pass (the service's readiness and
    // watchdog follow it).
    std::vector<std::pair<int, int>> told; // passes done, passes the sink had then
    driver.SetPassEnded([&](int done) { told.emplace_back(done, sink.passes); });
    EXPECT_EQ(ScanDriver::IntervalMs(), 0); // the virtual clock moves instead
    const std::uint64_t start = OsMilliseconds();
    int ticks = 1;
    while (driver.Elapsed() && ticks < kMostTicks) {
        ++ticks;
    }
    // The scripts' delays move the clock on too.
    EXPECT_GE(OsMilliseconds() - start, static_cast<std::uint64_t>(ticks) * kScanIntervalMs);
    EXPECT_EQ(driver.PassesDone(), 2);
    EXPECT_EQ(ScanState, Discover); // the second pass end ran, and nothing after it
    EXPECT_EQ(sink.passes, 2);
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}));
    ASSERT_FALSE(sink.readings.empty());
    EXPECT_EQ(sink.readings.size() % 2, 0u) << "both passes read every sensor";
}

TEST_F(ScanDriverTest, AStopTakesEffectAtOnceOrAfterThePassUnderWayAsItsRuleSays) {
    struct Case {
        const char* name;
        ScanDriver::StopRule rule;
        bool passFinished;
    };
    const Case cases[] = {
        {"windows closed", ScanDriver::StopRule::AtOnce, false},
        {"signal", ScanDriver::StopRule::AfterPass, true},
    };
    for (const Case& c : cases) {
        StartAfresh();
        stop_ = false;
        TagTable table;
        PassRecorder sink;
        ScanDriver driver(
            table, [](int) {}, [this] { return stop_; }, c.rule);
        driver.SetReadingSink(&sink);
        for (int tick = 0; tick < kMostTicks && ScanState != Walk; ++tick) {
            ASSERT_TRUE(driver.Elapsed()) << c.name;
        }
        ASSERT_EQ(ScanState, Walk) << c.name;
        stop_ = true;
        int ticksAfterStop = 0;
        while (driver.Elapsed() && ticksAfterStop < kMostTicks) {
            ++ticksAfterStop;
        }
        EXPECT_EQ(ticksAfterStop > 0, c.passFinished) << c.name;
        EXPECT_EQ(driver.PassesDone(), c.passFinished ? 1 : 0) << c.name;
        EXPECT_EQ(sink.passes, driver.PassesDone()) << c.name;
        // Once stopped, no tick runs and the clock stands.
        const std::uint64_t now = OsMilliseconds();
        EXPECT_FALSE(driver.Elapsed()) << c.name;
        EXPECT_EQ(OsMilliseconds(), now) << c.name;
    }
}

// The sink gets each pass whole at its end: the readings of a pass under way, its sensors read,
// reach no one yet, and each pass brings its own readings alone.
TEST_F(ScanDriverTest, APassUnderWayReachesNoOneUntilItEnds) {
    TagTable table;
    PassRecorder sink;
    ScanDriver driver(
        table, [](int) {}, [this] { return stop_; }, ScanDriver::StopRule::AtOnce);
    driver.SetReadingSink(&sink);
    for (int tick = 0; tick < kMostTicks && driver.PassesDone() < 1; ++tick) {
        ASSERT_TRUE(driver.Elapsed());
    }
    const std::size_t perPass = sink.readings.size();
    ASSERT_GT(perPass, 0u);
    // Most of the next pass's walk.
    for (int walkTicks = 0, tick = 0; tick < kMostTicks && walkTicks < 8; ++tick) {
        walkTicks += ScanState == Walk ? 1 : 0;
        ASSERT_TRUE(driver.Elapsed());
    }
    ASSERT_EQ(driver.PassesDone(), 1);
    EXPECT_EQ(sink.readings.size(), perPass) << "readings handed before their pass ended";
    for (int tick = 0; tick < kMostTicks && driver.PassesDone() < 2; ++tick) {
        ASSERT_TRUE(driver.Elapsed());
    }
    EXPECT_EQ(sink.passes, 2);
    EXPECT_EQ(sink.readings.size(), 2 * perPass);
}

} // namespace
