/*
 * Compares the CRC of a whole buffer with one stepped byte by byte from zero; no bytes or a null
 * pointer give zero.
 */
#include "core/crc8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(Crc8, CheckValueAndResidue) {
    const std::vector<std::uint8_t> digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(core::Crc8(digits.data(), 9), 0xA1);

    // Data followed by its own CRC leaves a remainder of zero.
    std::vector<std::uint8_t> withCrc = digits;
    withCrc.push_back(0xA1);
    EXPECT_EQ(core::Crc8(withCrc.data(), 10), 0);

    std::uint8_t stepped = 0;
    for (const std::uint8_t byte : digits) {
        stepped = core::Crc8Step(stepped, byte);
    }
    EXPECT_EQ(stepped, 0xA1);

    EXPECT_EQ(core::Crc8(digits.data(), 0), 0);
    EXPECT_EQ(core::Crc8(nullptr, 9), 0);
}
