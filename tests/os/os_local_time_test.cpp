/*
 * Checks the calendar time OsLocalTime fills in. Under the virtual clock it is a fixed start, 1
 * March 2024 08:00:00, plus the clock's milliseconds, whatever the time zone. Under the real clock
 * only plausible ranges can be checked.
 */
#include "platform/os/os_local_time.h"

#include "platform/os/os_clock.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

class VirtualLocalTime : public ::testing::Test {
  protected:
    void TearDown() override { OsUseRealClock(); }
};

struct TimeCase {
    std::uint64_t virtualMs;
    OsDateTime expected;
};

TEST_F(VirtualLocalTime, FollowsTheVirtualClockFromAFixedStart) {
    // Part seconds are cut off, so 999 ms still reads 08:00:00; 16 hours after 08:00 is midnight,
    // which moves the day on.
    const TimeCase cases[] = {
        {0, {2024, 3, 1, 8, 0, 0}},
        {999, {2024, 3, 1, 8, 0, 0}},
        {61000, {2024, 3, 1, 8, 1, 1}},
        {16ull * 3600 * 1000, {2024, 3, 2, 0, 0, 0}},
        // Past the end of the year: 306 days after 1 March 2024 is 1 January 2025.
        {306ull * 86400 * 1000, {2025, 1, 1, 8, 0, 0}},
    };
    for (const TimeCase& c : cases) {
        OsUseVirtualClock(c.virtualMs);
        OsDateTime now{};
        ASSERT_EQ(OsLocalTime(&now), 1);
        EXPECT_EQ(now.year, c.expected.year) << c.virtualMs;
        EXPECT_EQ(now.month, c.expected.month) << c.virtualMs;
        EXPECT_EQ(now.day, c.expected.day) << c.virtualMs;
        EXPECT_EQ(now.hour, c.expected.hour) << c.virtualMs;
        EXPECT_EQ(now.minute, c.expected.minute) << c.virtualMs;
        EXPECT_EQ(now.second, c.expected.second) << c.virtualMs;
    }
}

TEST_F(VirtualLocalTime, IgnoresTheTimeZone) {
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer getenv returned; after that, old only tells
    // whether TZ was set.
    const std::string saved = old ? old : "";
    // POSIX reverses the sign, so this zone is nine hours ahead of UTC, and applying it would move
    // the hour off 8.
    setenv("TZ", "UTC-9", 1);
    tzset();
    OsUseVirtualClock(0);
    OsDateTime now{};
    ASSERT_EQ(OsLocalTime(&now), 1);
    EXPECT_EQ(now.hour, 8);
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(RealLocalTime, GivesAPlausibleDate) {
    OsUseRealClock();
    OsDateTime now{};
    ASSERT_EQ(OsLocalTime(&now), 1);
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.day, 1);
    EXPECT_LE(now.day, 31);
    EXPECT_LE(now.hour, 23);
    EXPECT_EQ(OsLocalTime(nullptr), 0);
}

} // namespace
