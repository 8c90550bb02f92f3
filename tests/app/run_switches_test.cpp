// The test and diagnostic switches read from the environment.
#include "app/run_switches.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets both variables for each case, so nothing is carried over from the one before.
TEST(RunSwitchesTest, AreReadFromTheEnvironmentAndBadValuesAreReportedAndIgnored) {
    struct Case {
        const char* passes;
        const char* clock;
        int passLimit;
        bool virtualClock;
        bool complaint;
    };
    // A pass limit must be a whole number above zero; anything else gives 0 and a complaint, while
    // an empty value gives 0 silently. A bad value in one switch leaves the other in force: "12x"
    // with "1" still turns the virtual clock on.
    const Case cases[] = {
        {"3", "1", 3, true, false},  {"1000000000", "0", 1000000000, false, false},
        {"0", "1", 0, true, true},   {"-2", "1", 0, true, true},
        {"12x", "1", 0, true, true}, {"99999999999999999999", "1", 0, true, true},
        {"", "", 0, false, false},   {"2", "on", 2, false, true},
    };
    for (const Case& c : cases) {
        setenv("TRESSEL_PASSES", c.passes, 1);
        setenv("TRESSEL_VIRTUAL_CLOCK", c.clock, 1);
        testing::internal::CaptureStderr();
        const RunSwitches switches = ReadRunSwitches();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(switches.passLimit, c.passLimit) << c.passes;
        EXPECT_EQ(switches.virtualClock, c.virtualClock) << c.clock;
        EXPECT_EQ(!err.empty(), c.complaint) << c.passes << " " << c.clock << ": " << err;
    }
    // The environment belongs to the whole process, so later tests would see these values too.
    unsetenv("TRESSEL_PASSES");
    unsetenv("TRESSEL_VIRTUAL_CLOCK");
}

} // namespace
