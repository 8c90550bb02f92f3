/*
 * Checks the table or other fast CRC updates against fixed values, a slow bitwise reference and
 * the rules for a block followed by its own CRC. The running CRCs live in the globals Crc8State
 * and Crc16State, which each update changes and returns, so a state must be set before every
 * independent calculation.
 */
#include "bus/crc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint8_t Crc8Of(const Bytes& bytes) {
    Crc8State = 0;
    for (auto b : bytes)
        Crc8Update(b);
    return Crc8State;
}

std::uint16_t Crc16Of(const Bytes& bytes) {
    Crc16State = 0;
    for (auto b : bytes)
        Crc16Update(b);
    return Crc16State;
}

// Plain bit-at-a-time references, written from the polynomials.
std::uint8_t BitwiseCrc8(std::uint8_t state, std::uint8_t byte) {
    // The low bit goes first, so 0x8C is the polynomial 0x31 with its bits reversed. From state 0,
    // byte 0x01 gives 0x8C after one step and 0x5E after eight.
    state ^= byte;
    for (int i = 0; i < 8; ++i)
        state = (state & 1) ? (state >> 1) ^ 0x8C : state >> 1;
    return state;
}

std::uint16_t BitwiseCrc16(std::uint16_t state, std::uint8_t byte) {
    state ^= byte;
    // Same scheme with 0xA001, which is 0x8005 reversed.
    for (int i = 0; i < 8; ++i)
        state = (state & 1) ? (state >> 1) ^ 0xA001 : state >> 1;
    return state;
}

const Bytes kDigits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(Crc, CheckValuesOverTheNineDigits) {
    EXPECT_EQ(Crc8Of(kDigits), 0xA1);
    EXPECT_EQ(Crc16Of(kDigits), 0xBB3D);
}

TEST(Crc, ZeroByteFromZeroStateStaysZero) {
    Crc8State = 0;
    EXPECT_EQ(Crc8Update(0x00), 0x00);
    Crc16State = 0;
    EXPECT_EQ(Crc16Update(0x00), 0x0000);
}

TEST(Crc, Crc16UsesOnlyTheLowByteOfItsArgument) {
    Crc16State = 0x1234;
    const auto withHighBits = Crc16Update(0xAB5A);
    // The first update moved the state on, so it is put back to compare both calls from the same
    // start.
    Crc16State = 0x1234;
    EXPECT_EQ(withHighBits, Crc16Update(0x5A));
}

TEST(Crc, UpdatesMatchTheBitwiseDefinitionForEveryStateAndByte) {
    for (int state = 0; state < 256; ++state) {
        for (int byte = 0; byte < 256; ++byte) {
            Crc8State = static_cast<std::uint8_t>(state);
            ASSERT_EQ(
                Crc8Update(static_cast<std::uint8_t>(byte)),
                BitwiseCrc8(static_cast<std::uint8_t>(state), static_cast<std::uint8_t>(byte)))
                << state << " " << byte;
        }
    }
    // All 65536 states times 256 bytes make about 16.8 million updates; the first mismatch ends
    // the test.
    for (int state = 0; state < 65536; ++state) {
        for (int byte = 0; byte < 256; ++byte) {
            Crc16State = static_cast<std::uint16_t>(state);
            const auto got = Crc16Update(static_cast<std::uint16_t>(byte));
            if (got !=
                BitwiseCrc16(static_cast<std::uint16_t>(state), static_cast<std::uint8_t>(byte)))
                FAIL() << "state " << state << " byte " << byte;
        }
    }
}

// Copies kDigits, so it must stay below it: constants in one file are initialised in order.
const std::vector<Bytes> kBlocks = {
    {},
    {0x00},
    kDigits,
    {0xF5, 0x55, 0xFF, 0x3C, 0xFF},                   // a switch channel access
    {0xA5, 0x1F, 0x00, 0x42, 0x10, 0x27, 0, 0, 0, 0}, // a counter read
    Bytes(32, 0xFF),
};

TEST(Crc, BlockFollowedByItsCrc8LeavesZero) {
    for (const auto& block : kBlocks) {
        Bytes withCrc = block;
        withCrc.push_back(Crc8Of(block));
        // The last byte equals the state, so their XOR is zero, and a zero state stays zero.
        EXPECT_EQ(Crc8Of(withCrc), 0) << block.size();
    }
}

TEST(Crc, BlockFollowedByItsCrc16LeavesTheResidue) {
    for (const auto& block : kBlocks) {
        const std::uint16_t crc = Crc16Of(block);
        Bytes complemented = block;
        // Low byte first, matching the shift direction. Each inverted byte meets its own CRC byte
        // and XORs to 0xFF, so the end state is the same for every block, even the empty one.
        complemented.push_back(static_cast<std::uint8_t>(~crc & 0xFF));
        complemented.push_back(static_cast<std::uint8_t>((~crc >> 8) & 0xFF));
        EXPECT_EQ(Crc16Of(complemented), kCrc16GoodResidue) << block.size();

        Bytes plain = block;
        plain.push_back(static_cast<std::uint8_t>(crc & 0xFF));
        plain.push_back(static_cast<std::uint8_t>(crc >> 8));
        EXPECT_EQ(Crc16Of(plain), 0x0000) << block.size();
    }
}

TEST(Crc, ACorruptedByteBreaksTheResidue) {
    Bytes block = kDigits;
    const std::uint16_t crc = Crc16Of(block);
    block.push_back(static_cast<std::uint8_t>(~crc & 0xFF));
    block.push_back(static_cast<std::uint8_t>((~crc >> 8) & 0xFF));
    // Flips one bit after the CRC was taken, turning '4' (0x34) into 0x24.
    block[3] ^= 0x10;
    EXPECT_NE(Crc16Of(block), kCrc16GoodResidue);
}

} // namespace
