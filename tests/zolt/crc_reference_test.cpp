// The tests check device answers with their own CRC code; it must give the published check
// values, or every CRC test would prove nothing.
#include "tests/zolt/sim_test_support.h"

namespace {

TEST(ReferenceCrc, GivesTheCheckValues) {
    const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(zolt_test::Crc8(digits, 9), 0xA1);
    EXPECT_EQ(zolt_test::Crc16(digits, 9), 0xBB3D);
    // Complemented, low byte first, it closes a block.
    EXPECT_TRUE(zolt_test::Crc16Closes({'1', '2', '3', '4', '5', '6', '7', '8', '9', 0xC2, 0x44}));
    EXPECT_FALSE(zolt_test::Crc16Closes({'1', '2', '3', '4', '5', '6', '7', '8', '9', 0x3D, 0xBB}));
}

} // namespace
