/*
 * Pins the conversions between hex text and bytes in both directions: single digits, digit pairs,
 * whole strings, and the way back. Reading takes either case and refuses a string as a whole,
 * while writing gives upper case, so what is written can be read again.
 */
#include "core/hex_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

TEST(HexText, DigitValues) {
    const struct {
        char c;
        int value;
    } cases[] = {
        {'0', 0},
        {'9', 9},
        {'A', 10},
        {'F', 15},
        {'a', 10},
        {'f', 15},
        // The neighbours of each range, and bytes outside ASCII.
        {'/', -1},
        {':', -1},
        {'@', -1},
        {'G', -1},
        {'`', -1},
        {'g', -1},
        {' ', -1},
        {'\0', -1},
        {static_cast<char>(0xC6), -1},
    };
    for (const auto& c : cases) {
        // Traced as a number because the NUL and the byte 0xC6 have no readable character.
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(core::HexDigitValue(c.c), c.value);
    }
    EXPECT_EQ(core::HexByteValue('f', '5'), 0xF5);
    EXPECT_EQ(core::HexByteValue('0', '0'), 0x00);
    // A bad digit in either place gives -1, which stays distinct from the valid byte 0x00 above.
    EXPECT_EQ(core::HexByteValue('x', '5'), -1);
    EXPECT_EQ(core::HexByteValue('5', 'x'), -1);
}

TEST(HexText, ParseBytes) {
    using Bytes = std::vector<std::uint8_t>;
    const struct {
        const char* text;
        std::optional<Bytes> bytes;
    } cases[] = {
        {"", Bytes{}},           {"F5ff", Bytes{0xF5, 0xFF}}, {"00A0", Bytes{0x00, 0xA0}},
        {"F", std::nullopt},     // odd count
        {"F5F", std::nullopt},   // odd count after good pairs
        {"F5 FF", std::nullopt}, // nothing may stand between pairs
        {"0x12", std::nullopt},  {"G0", std::nullopt},
    };
    // Empty text is a success with no bytes, not a refusal, so the optional holds an empty vector.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(core::ParseHexBytes(c.text), c.bytes);
    }
}

TEST(HexText, WritesUpperCaseDigits) {
    const std::uint8_t bytes[] = {0xAB, 0x0C, 0xF0};
    EXPECT_EQ(core::HexText(bytes, 3), "AB0CF0");
    // The separator stands between bytes only: three bytes take two blanks, one byte takes none.
    EXPECT_EQ(core::HexText(bytes, 3, " "), "AB 0C F0");
    EXPECT_EQ(core::HexText(bytes, 1, " "), "AB");
    EXPECT_EQ(core::HexText(bytes, 0, " "), "");
    EXPECT_EQ(core::HexDigitChar(0x1E), 'E'); // only the low four bits count

    // What is written reads back.
    EXPECT_EQ(core::ParseHexBytes(core::HexText(bytes, 3)),
              std::vector<std::uint8_t>(bytes, bytes + 3));
}
