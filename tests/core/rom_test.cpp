/*
 * Checks the two forms of a ROM against each other: eight bytes in bus order and sixteen hex
 * digits with the last byte first. Parsing and printing must undo one another, and texts of any
 * other length or with any other character are refused. Whether the CRC fits is a separate
 * question, asked only after parsing.
 */
#include "core/rom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

// Family 0x02, serial 1C B8 01 00 00 00, CRC 0xA2, in bus order.
constexpr std::uint8_t kBusOrder[8] = {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA2};
// kBusOrder read backwards: the CRC A2 leads and the family 02 closes the text.
constexpr const char* kPrinted = "A200000001B81C02";

// Prints through a buffer of the required size; the 16 it expects counts the digits without the
// NUL. EXPECT is used since ASSERT would need a function returning void.
std::string Printed(const core::Rom& rom) {
    char text[core::kRomTextSize];
    EXPECT_EQ(rom.Print(text, sizeof text), 16);
    return text;
}

} // namespace

TEST(Rom, ParsePrintRoundTrip) {
    const struct {
        const char* text;
        const char* printed;
    } cases[] = {
        {kPrinted, kPrinted},
        {"a200000001b81c02", kPrinted}, // read in either case, printed upper case
        {"A200000001b81C02", kPrinted},
        {"0000000000000000", "0000000000000000"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF"},
        {"0807060504030201", "0807060504030201"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto rom = core::Rom::Parse(c.text);
        ASSERT_TRUE(rom.has_value());
        EXPECT_EQ(Printed(*rom), c.printed);
        EXPECT_EQ(core::Rom::Parse(Printed(*rom)), rom);
    }
}

TEST(Rom, PrintedFormIsLastByteFirst) {
    const auto rom = core::Rom::Parse(kPrinted);
    ASSERT_TRUE(rom.has_value());
    EXPECT_EQ(*rom, core::Rom::FromBytes(kBusOrder));
    EXPECT_EQ(rom->Family(), 0x02);

    // Eight different bytes, so that any swapped pair would show in the text.
    const std::uint8_t counting[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    char text[core::kRomTextSize];
    EXPECT_EQ(core::PrintRom(counting, text, sizeof text), 16);
    EXPECT_STREQ(text, "0807060504030201");
}

TEST(Rom, RejectsOtherTexts) {
    // The last case has the right length but a NUL in the middle; its length is given explicitly
    // because a plain literal would end at that NUL and be refused merely as too short.
    const std::string_view cases[] = {
        "",
        "A200000001B81C0",   // 15 digits
        "A200000001B81C020", // 17 digits
        "A200000001B81C0G",
        " A200000001B81C0",
        "A2000000 1B81C02",
        "0xA200000001B81C",
        "A200000001B81C0-",
        std::string_view("A200000001B8\0C02", 16),
    };
    for (const std::string_view text : cases) {
        SCOPED_TRACE(std::string(text));
        EXPECT_FALSE(core::Rom::Parse(text).has_value());
    }
}

TEST(Rom, PrintNeedsRoomForTheNul) {
    const core::Rom rom = core::Rom::FromBytes(kBusOrder);
    char text[core::kRomTextSize];
    // The filler shows whether a refused print touched the buffer.
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(rom.Print(text, core::kRomTextSize - 1), 0);
    EXPECT_EQ(text[0], '#'); // nothing written
    EXPECT_EQ(rom.Print(nullptr, core::kRomTextSize), 0);
    EXPECT_EQ(core::PrintRom(nullptr, text, sizeof text), 0);
}

TEST(Rom, CrcCheck) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {kPrinted, true},
        {"5666554433221128", true},
        {"B1000800423C9A10", true},
        {"A200000001B81C03", false}, // family byte changed
        {"A200000001B91C02", false}, // one serial bit changed
        {"A300000001B81C02", false}, // CRC byte changed
        {"FFFFFFFFFFFFFFFF", false}, // an empty bus reads all ones
        {"0000000000000000", true},  // zeros close with a CRC of zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Parsing succeeds for the ROMs with a wrong CRC too, so a caller who cares has to ask
        // CrcValid.
        const auto rom = core::Rom::Parse(c.text);
        ASSERT_TRUE(rom.has_value());
        EXPECT_EQ(rom->CrcValid(), c.valid);
    }
}
