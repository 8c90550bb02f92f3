/*
 * Checks a clock that can be switched between real and virtual time. On the virtual clock,
 * readings start at the given millisecond value and move on by what OsSleep and OsAdvanceClock
 * add, without waiting. The choice is shared state, so the fixture restores the real clock after
 * each of its tests.
 */
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

namespace {

class VirtualClock : public ::testing::Test {
  protected:
    void TearDown() override { OsUseRealClock(); }
};

TEST_F(VirtualClock, SleepAdvancesTimeAtOnce) {
    OsUseVirtualClock(1000);
    EXPECT_EQ(OsMilliseconds(), 1000u);
    OsSleep(100);
    OsSleep(0);
    EXPECT_EQ(OsMilliseconds(), 1100u);
    OsAdvanceClock(3600u * 1000u);
    EXPECT_EQ(OsMilliseconds(), 1100u + 3600u * 1000u);
    EXPECT_TRUE(OsVirtualClockOn());
}

TEST_F(VirtualClock, StandsStillWithoutSleeps) {
    OsUseVirtualClock(42);
    const std::uint64_t first = OsMilliseconds();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(OsMilliseconds(), first);
    }
}

TEST_F(VirtualClock, TickCountWrapsAt32Bits) {
    // Starts 49 ms below the 32-bit maximum: of the 100 ms slept, 49 reach it, one wraps to 0 and
    // 50 remain.
    OsUseVirtualClock(0xFFFFFFFFull - 49);
    EXPECT_EQ(OsTickCount(), 0xFFFFFFFFu - 49);
    OsSleep(100);
    EXPECT_EQ(OsTickCount(), 50u);
    EXPECT_EQ(OsMilliseconds(), 0x100000000ull + 50);
    // Differences taken modulo 2^32 still give the time between two ticks.
    EXPECT_EQ(static_cast<std::uint32_t>(OsTickCount() - (0xFFFFFFFFu - 49)), 100u);
}

TEST_F(VirtualClock, RestartingSetsANewReading) {
    OsUseVirtualClock(500);
    OsSleep(20);
    OsUseVirtualClock(7);
    EXPECT_EQ(OsMilliseconds(), 7u);
}

TEST(RealClock, AdvanceDoesNothingAndTimeNeverGoesBack) {
    OsUseRealClock();
    EXPECT_FALSE(OsVirtualClockOn());
    const std::uint64_t before = OsMilliseconds();
    OsAdvanceClock(1000000);
    OsSleep(2);
    const std::uint64_t after = OsMilliseconds();
    EXPECT_GE(after, before);
    EXPECT_LT(after - before, 1000000u);
}

} // namespace
