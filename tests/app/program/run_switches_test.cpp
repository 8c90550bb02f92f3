// The test and diagnostic switches read from the environment.
#include "app/program/run_switches.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Unset, a setting is null. A bad TRESSEL_PASSES is an error (a run meant to end must not run
// forever); a bad on/off switch is reported and counts as off.
TEST(RunSwitchesTest, AreReadFromTheEnvironment) {
    // `ok` is the expected return value, and `complaint` tells whether anything is expected on
    // standard error. `passLimit` is compared only when `ok` is true.
    struct Case {
        const char* passes;
        const char* clock;
        bool ok;
        int passLimit;
        bool virtualClock;
        bool complaint;
    };
    // Covers both ends of the range, 1000000000 accepted and 1000000001 refused, and a
    // twenty-digit number too large for 64 bits. Empty text differs by switch: an error for the
    // passes, quietly off for the clock.
    const Case cases[] = {
        {"3", "1", true, 3, true, false},
        {"1000000000", "0", true, 1000000000, false, false},
        {nullptr, nullptr, true, 0, false, false},
        {nullptr, "", true, 0, false, false},
        {"2", "on", true, 2, false, true},
        {"0", "1", false, 0, true, false},
        {"-2", "1", false, 0, true, false},
        {"12x", "1", false, 0, true, false},
        {"1000000001", "1", false, 0, true, false},
        {"99999999999999999999", "1", false, 0, true, false},
        {"", "1", false, 0, true, false},
    };
    for (const Case& c : cases) {
        const std::string name = c.passes != nullptr ? c.passes : "(unset)";
        if (c.passes != nullptr) {
            setenv("TRESSEL_PASSES", c.passes, 1);
        } else {
            // Null means unset, which is not the same as empty, so the variable is removed rather
            // than set to "".
            unsetenv("TRESSEL_PASSES");
        }
        if (c.clock != nullptr) {
            setenv("TRESSEL_VIRTUAL_CLOCK", c.clock, 1);
        } else {
            unsetenv("TRESSEL_VIRTUAL_CLOCK");
        }
        testing::internal::CaptureStderr();
        // Made anew for each case, so no setting carries over from the row before.
        RunSwitches switches;
        std::string error;
        const bool ok = ReadRunSwitches(&switches, &error);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(ok, c.ok) << name;
        if (ok) {
            EXPECT_EQ(switches.passLimit, c.passLimit) << name;
            EXPECT_EQ(error, "") << name;
        } else {
            EXPECT_EQ(error, "TRESSEL_PASSES takes a number of passes from 1 to 1000000000")
                << name;
        }
        // Checked even when the call fails: a bad pass count must not keep the clock switch from
        // being read.
        EXPECT_EQ(switches.virtualClock, c.virtualClock) << name << " " << c.clock;
        EXPECT_EQ(!err.empty(), c.complaint) << name << ": " << err;
    }
    // The environment belongs to the whole process, so later tests would otherwise see the last
    // row's values.
    unsetenv("TRESSEL_PASSES");
    unsetenv("TRESSEL_VIRTUAL_CLOCK");
}

} // namespace
