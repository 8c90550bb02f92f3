// A condition that repeats is one line, then one line a minute with the count; conditions are
// limited each on its own, and what is held back at the end is still said.
#include "core/rate_limited_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

TEST(ConditionLog, ARepeatedConditionIsOneLineAMinuteWithItsCountAndOthersAreSaidAtOnce) {
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    std::vector<std::string> said;
    {
        ConditionLog log([&](const std::string& line) { said.push_back(line); },
                         [&] { return now; });
        log.Say("locked", "a pass could not be written (database is locked)");
        for (int i = 0; i < 250; ++i) {
            now += std::chrono::milliseconds(100);
            log.Say("locked", "a pass could not be written (database is locked)");
            if (i == 10) {
                log.Say("dropped", "held readings dropped");
            }
        }
        // 25 s in: only the two first lines.
        ASSERT_EQ(said.size(), 2u);
        EXPECT_EQ(said[1], "held readings dropped");
        now += std::chrono::seconds(40);
        log.Flush();
        ASSERT_EQ(said.size(), 3u);
        EXPECT_EQ(said[2], "a pass could not be written (database is locked) "
                           "(250 more in the last minute)");
        // A minute after the count, the condition is said again at once.
        now += std::chrono::seconds(61);
        log.Say("locked", "a pass could not be written (disk full)\n");
        ASSERT_EQ(said.size(), 4u);
        EXPECT_EQ(said[3], "a pass could not be written (disk full)\\n");
        log.Say("locked", "a pass could not be written (disk full)");
    }
    // The end says what it held back.
    ASSERT_EQ(said.size(), 5u);
    EXPECT_EQ(said[4], "a pass could not be written (disk full) (1 more in the last minute)");
}

} // namespace
