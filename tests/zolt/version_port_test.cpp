// Version texts and the default port setting.
#include "platform/zolt/zolt.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Versions, NameTheDriverAndItsPortType) {
    char text[kZoltVersionSize];
    // Filling the buffer first means the comparison passes only if the call writes its own
    // terminator.
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(Get_Version(text), 1);
    EXPECT_STREQ(text, "ZOLT bus driver 1.0 (simulated network)");

    // The text from Get_Version also contains "simulated network", so it has to be wiped or the
    // search below could pass on leftovers.
    std::memset(text, 'x', sizeof text);
    EXPECT_GE(ZTGetTypeVersion(kZoltSimulatedPortType, text), 0);
    EXPECT_NE(std::string(text).find("simulated network"), std::string::npos);
    EXPECT_LT(ZTGetTypeVersion(5, text), 0);
    EXPECT_EQ(Get_Version(nullptr), 0);
}

// An empty setting counts as unset, and spaces around the numbers are allowed. The -7 start values
// show that a refused setting leaves both outputs untouched. "1,5" is accepted although type 5 has
// no version text above: the form is checked, not whether the type exists.
TEST(DefaultPort, ComesFromZoltPortOrIsTheSimulatedNetwork) {
    struct Case {
        const char* setting; // null: not set
        int result;
        std::int16_t number;
        std::int16_t type;
    };
    const Case cases[] = {
        {nullptr, 1, 1, 9}, {"", 1, 1, 9},        {"2,9", 1, 2, 9},    {" 3 , 9 ", 1, 3, 9},
        {"1,5", 1, 1, 5},   {"abc", 0, -7, -7},   {"1;9", 0, -7, -7},  {"1,", 0, -7, -7},
        {",9", 0, -7, -7},  {"1,9,2", 0, -7, -7}, {"-1,9", 0, -7, -7}, {"70000,9", 0, -7, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(not set)");
        if (c.setting) {
            setenv("ZOLT_PORT", c.setting, 1);
        } else {
            unsetenv("ZOLT_PORT");
        }
        std::int16_t number = -7;
        std::int16_t type = -7;
        EXPECT_EQ(ZTReadDefaultPort(&number, &type), c.result);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(type, c.type);
    }
    // The environment belongs to the whole process, so the last case must not leak into later
    // tests.
    unsetenv("ZOLT_PORT");
}

} // namespace
