// The times tressel-history takes: RFC 3339 with offsets, local times in the TZ the test sets,
// times relative to now, and what a bad one is told.
#include "core/time_argument.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

constexpr std::int64_t kNow = 1709280000000; // 2024-03-01T08:00:00Z

TEST(TimeArgument, TakesRfc3339LocalAndRelativeForms) {
    // Central European time: UTC+1 in March, UTC+2 in July.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    struct Case {
        const char* text;
        std::int64_t ms;
    };
    const Case cases[] = {
        {"2024-03-01T08:00:00Z", kNow},
        {"2024-03-01T08:00:00.250Z", kNow + 250},
        {"2024-03-01T09:00:00+01:00", kNow},
        {"2024-03-01T03:30:00-04:30", kNow},
        {"2024-03-01 09:00", kNow},                       // local: 09:00 in Berlin is 08:00 UTC
        {"2024-03-01T09:00:30", kNow + 30000},            // local with seconds
        {"2024-03-01", kNow - 8 * 3600000LL - 3600000LL}, // local midnight
        {"2024-07-01 10:00", 1719820800000},              // summer time: UTC+2
        {"now", kNow},
        {"-30s", kNow - 30000},
        {"-30m", kNow - 30 * 60000LL},
        {"-2h", kNow - 2 * 3600000LL},
        {"-7d", kNow - 7 * 86400000LL},
    };
    for (const Case& c : cases) {
        std::int64_t ms = 0;
        std::string error;
        EXPECT_TRUE(ParseTimeArgument(c.text, kNow, &ms, &error)) << c.text << ": " << error;
        EXPECT_EQ(ms, c.ms) << c.text;
    }
    unsetenv("TZ");
    tzset();
}

TEST(TimeArgument, RefusesOtherTextNamingItAndTheForms) {
    for (const char* bad : {"yesterday", "2024-02-30", "2024-03-01T25:00", "2024-03-01T08",
                            "2024-03-01T08:00:00+1", "-3w", "-m", "+2h", "2024-03-01Z", ""}) {
        std::int64_t ms = -1;
        std::string error;
        EXPECT_FALSE(ParseTimeArgument(bad, kNow, &ms, &error)) << bad;
        EXPECT_EQ(error, "'" + std::string(bad) + "' is no time; use " + kTimeForms);
    }
}

} // namespace
