// Each output call gives the rest of the time slice to other programs on the real clock. On the
// virtual clock it must not: a loaded machine would hand the core away thousands of times a
// pass, and a run meant to take no real time would take seconds.
#include "platform/os/os_clock.h"
#include "router/output_router.h"
#include "yield_counter.h"

#include <gtest/gtest.h>

namespace {

class OutputYieldTest : public ::testing::Test {
  protected:
    void SetUp() override { before_ = SetOutputTarget(nullptr); }
    void TearDown() override {
        OsUseRealClock();
        SetOutputTarget(before_);
    }
    // Yields made by `count` output calls.
    static int YieldsOfOutputs(int count) {
        const int before = YieldsSoFar();
        for (int i = 0; i < count; ++i) {
            OutputRouter(2, "line\n");
        }
        return YieldsSoFar() - before;
    }
    OutputTarget* before_ = nullptr;
};

TEST_F(OutputYieldTest, GivesAwayTheTimeSliceOnTheRealClockOnly) {
    OsUseRealClock();
    EXPECT_EQ(YieldsOfOutputs(50), 50);
    OsUseVirtualClock(0);
    EXPECT_EQ(YieldsOfOutputs(50), 0);
    EXPECT_EQ(OsMilliseconds(), 0u) << "and the virtual clock stands still";
}

} // namespace
