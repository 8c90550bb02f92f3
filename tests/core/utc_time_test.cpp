/*
 * Pins the UTC text form of a millisecond count since 1970 and the forms that are read back,
 * including a date alone and a time without fraction or Z.
 */
#include "core/utc_time.h"

#include <gtest/gtest.h>

using core::FormatUtcTime;
using core::ParseUtcTime;

TEST(UtcTime, IsIsoUtcWithMillisecondsAndReadsBack) {
    EXPECT_EQ(FormatUtcTime(1709280000900), "2024-03-01T08:00:00.900Z");
    EXPECT_EQ(FormatUtcTime(0), "1970-01-01T00:00:00.000Z");
    // Times before 1970 round down to the earlier second: -1 is 999 ms into it.
    EXPECT_EQ(FormatUtcTime(-1), "1969-12-31T23:59:59.999Z");
    struct Case {
        const char* text;
        bool ok;
        std::int64_t ms;
    };
    // A date alone means midnight: 1709251200000 plus eight hours (28800000 ms) is 1709280000000.
    const Case cases[] = {
        {"2024-03-01T08:00:00.900Z", true, 1709280000900},
        {"2024-03-01T08:00:00", true, 1709280000000},
        {"2024-03-01 08:00:00Z", true, 1709280000000},
        {"2024-03-01", true, 1709251200000},
        {"2024-02-30", false, 0},
        {"2024-03-01T25:00:00", false, 0},
        {"2024-03-01T08:00", false, 0},
        {"yesterday", false, 0},
        {"2024-03-01T08:00:00.9Z", false, 0},
    };
    for (const Case& c : cases) {
        std::int64_t ms = -1;
        EXPECT_EQ(ParseUtcTime(c.text, &ms), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(ms, c.ms) << c.text;
        }
    }
}
