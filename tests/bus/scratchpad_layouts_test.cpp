// Both scratchpad layouts read right: told apart by byte 4, each by its own rule, at every
// resolution and below zero; and through the simulated devices of both kinds.
#include "bus/device_transactions.h"
#include "bus/scratchpad_layouts.h"

#include "bus/bus_globals.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/zolt.h"
#include "tests/bus/bus_test_network.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// r6 and r7 count only in the half-degree layout. The 1/16 cases leave them out, and Fill puts
// fixed bytes in their place.
struct Pad {
    std::uint8_t r0, r1, r4, r6 = 0, r7 = 0;
};

// The nine bytes with the alarm and reserved bytes each layout carries.
void Fill(const Pad& p, std::uint8_t r[9]) {
    const bool half = p.r4 == 0xFF;
    // Byte 8 is a plain 0 and not a computed checksum, so the cases that must decode hold only
    // while decoding does not check that byte.
    const std::uint8_t bytes[9] = {p.r0,
                                   p.r1,
                                   75,
                                   70,
                                   p.r4,
                                   0xFF,
                                   half ? p.r6 : std::uint8_t{0x0C},
                                   half ? p.r7 : std::uint8_t{0x10},
                                   0};
    std::copy(bytes, bytes + 9, r);
}

TEST(ScratchpadLayouts, EachLayoutByItsOwnRule) {
    struct Case {
        const char* what;
        Pad pad;
        ScratchpadLayout layout;
        float celsius;
        int bits;
        std::uint32_t conversionMs;
        bool powerOn;
    };
    using L = ScratchpadLayout;
    // In the half-degree rows bytes 1 and 0 form a signed count of half degrees. Bit 0 is dropped,
    // rounding down, then 0.25 is taken off and (16 - byte 6) / 16 added: FD FF is -3, which gives
    // -2, and -2 - 0.25 + 12/16 = -1.5. Rounding toward zero would give -0.5. In the 1/16 rows the
    // same bytes count sixteenths: 0x0191 is 401, and 401 / 16 = 25.0625. The conversion time
    // halves with each bit less, rounded up to 188 and 94.
    const Case cases[] = {
        {"half: 25.0", {0x32, 0x00, 0xFF, 0x0C, 0x10}, L::HalfDegree, 25.0f, 0, 750, false},
        {"half: -1.5", {0xFD, 0xFF, 0xFF, 0x04, 0x10}, L::HalfDegree, -1.5f, 0, 750, false},
        {"half: -10.125", {0xEC, 0xFF, 0xFF, 0x0E, 0x10}, L::HalfDegree, -10.125f, 0, 750, false},
        {"half: power-on", {0xAA, 0x00, 0xFF, 0x0C, 0x10}, L::HalfDegree, 85.0f, 0, 750, true},
        // 85 degrees by other counts is not the power-on scratchpad.
        {"half: 85 otherwise", {0xAB, 0x00, 0xFF, 0x0C, 0x10}, L::HalfDegree, 85.0f, 0, 750, false},
        // By the half-degree rule this would read -56 degrees.
        {"1/16 12 bits: 25.0625", {0x91, 0x01, 0x7F}, L::Sixteenth, 25.0625f, 12, 750, false},
        {"1/16 11 bits: 25.125", {0x92, 0x01, 0x5F}, L::Sixteenth, 25.125f, 11, 375, false},
        {"1/16 10 bits: 25.25", {0x94, 0x01, 0x3F}, L::Sixteenth, 25.25f, 10, 188, false},
        {"1/16 9 bits: 25.5", {0x98, 0x01, 0x1F}, L::Sixteenth, 25.5f, 9, 94, false},
        {"1/16 12 bits: -10.125", {0x5E, 0xFF, 0x7F}, L::Sixteenth, -10.125f, 12, 750, false},
        {"1/16 11 bits: -0.125", {0xFE, 0xFF, 0x5F}, L::Sixteenth, -0.125f, 11, 375, false},
        {"1/16 10 bits: -25.25", {0x6C, 0xFE, 0x3F}, L::Sixteenth, -25.25f, 10, 188, false},
        {"1/16 9 bits: -55.0", {0x90, 0xFC, 0x1F}, L::Sixteenth, -55.0f, 9, 94, false},
        {"1/16 12 bits: 125.0", {0xD0, 0x07, 0x7F}, L::Sixteenth, 125.0f, 12, 750, false},
        {"1/16 power-on", {0x50, 0x05, 0x7F}, L::Sixteenth, 85.0f, 12, 750, true},
        {"1/16 power-on at 9 bits", {0x50, 0x05, 0x1F}, L::Sixteenth, 85.0f, 9, 94, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t r[9];
        Fill(c.pad, r);
        ScratchpadTemperature decoded;
        // A refused decode ends the test here, so the checks below never compare fields that were
        // not filled.
        ASSERT_EQ(DecodeScratchpad(r, &decoded), 1);
        EXPECT_EQ(decoded.layout, c.layout);
        EXPECT_FLOAT_EQ(decoded.celsius, c.celsius);
        EXPECT_EQ(decoded.resolutionBits, c.bits);
        EXPECT_EQ(decoded.conversionMs, c.conversionMs);
        EXPECT_EQ(decoded.powerOnValue, c.powerOn);
        // Plausibility has to accept the ends of the range, -55 and 125, and the power-on value
        // too; telling that one apart is left to powerOnValue.
        EXPECT_TRUE(ScratchpadPlausible(r, decoded));
        // No case expects 0, so a call that reports success without writing the value fails the
        // comparison.
        float celsius = 0.0f;
        ASSERT_EQ(TemperatureFromScratchpad(r, &celsius), 1);
        EXPECT_FLOAT_EQ(celsius, c.celsius);
    }
}

// Refusal comes in two stages: a wrong byte 4 stops DecodeScratchpad, while impossible temperature
// bytes still decode and are caught by ScratchpadPlausible.
TEST(ScratchpadLayouts, WhatNoThermometerSendsIsRefused) {
    struct Case {
        const char* what;
        Pad pad;
        bool decodes;
    };
    // 0x9F and 0x7E are each one bit away from the valid 0x1F and 0x7F. At 9 bits the low three
    // bits must be 0, and 0x0191 has bit 0 set. 0x07E0 is 2016 sixteenths, or 126 degrees, and
    // 0xFC80 is -896, or -56, each one degree out of range.
    const Case cases[] = {
        {"byte 4 of neither layout", {0x32, 0x00, 0x00, 0x0C, 0x10}, false},
        {"configuration byte with bit 7 set", {0x32, 0x00, 0x9F, 0x0C, 0x10}, false},
        {"configuration byte with a low bit clear", {0x32, 0x00, 0x7E, 0x0C, 0x10}, false},
        {"bits below 9 bits of resolution set", {0x91, 0x01, 0x1F}, true},
        {"bit 0 set at 11 bits", {0x91, 0x01, 0x5F}, true},
        {"1/16 above 125 degrees", {0xE0, 0x07, 0x7F}, true},
        {"1/16 below -55 degrees", {0x80, 0xFC, 0x7F}, true},
        {"half: sign byte neither 00 nor FF", {0x32, 0x02, 0xFF, 0x0C, 0x10}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t r[9];
        Fill(c.pad, r);
        ScratchpadTemperature decoded;
        ASSERT_EQ(DecodeScratchpad(r, &decoded), c.decodes ? 1 : 0);
        if (c.decodes) {
            EXPECT_FALSE(ScratchpadPlausible(r, decoded));
        }
    }
}

// A device of each kind on the simulated bus, read as the program reads it.
class ThermometerKinds : public bus_test::BusTest {};

TEST_F(ThermometerKinds, BothKindsReadRightAtEveryResolutionBelowZeroToo) {
    struct Case {
        const char* kind;
        int bits; // 0: the half-degree kind
        double celsius;
        float expected;
    };
    // A lower resolution clears low bits of the count of sixteenths, which rounds down and not
    // toward zero. -18.3125 is -293; at 11 bits bit 0 is cleared, giving -294, or -18.375. At 10
    // bits -0.0625 is -1, which becomes -4, or -0.25.
    const Case cases[] = {
        {"temperature", 0, 21.5, 21.5f},
        {"temperature", 0, -18.25, -18.25f},
        {"temperature", 0, -0.0625, -0.0625f},
        {"temperature16", 12, 21.5625, 21.5625f},
        {"temperature16", 12, -18.3125, -18.3125f},
        {"temperature16", 11, 21.5625, 21.5f},
        {"temperature16", 11, -18.3125, -18.375f},
        {"temperature16", 10, 21.8125, 21.75f},
        {"temperature16", 10, -0.0625, -0.25f},
        {"temperature16", 9, 21.8125, 21.5f},
        {"temperature16", 9, -54.9375, -55.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.bits) + " " +
                     std::to_string(c.celsius));
        // Both kinds get the same ROM, so nothing in it can tell the layouts apart; byte 4 has to.
        std::string toml =
            "[[device]]\nrom = \"00000000000001A8\"\nkind = \"" + std::string(c.kind) +
            "\"\nexternal_supply = true\ncelsius = " + std::to_string(c.celsius) + "\n";
        if (c.bits != 0) {
            toml += "resolution = " + std::to_string(c.bits) + "\n";
        }
        LoadNetwork(toml);
        SetDevice("00000000000001A8");
        ASSERT_EQ(SelectDevice(), 1);
        ASSERT_EQ(TemperatureStartConversion(), 1);
        // The longest conversion time covers every resolution in the table, so the scratchpad is
        // read only after the conversion has ended.
        OsSleep(kLongestConversionMs);
        BusNormalLevel();
        ScratchpadTemperature reading;
        ASSERT_EQ(ReadThermometer(&reading), 1);
        EXPECT_FLOAT_EQ(reading.celsius, c.expected);
        EXPECT_EQ(reading.resolutionBits, c.bits);
        EXPECT_FALSE(reading.powerOnValue);
    }
}

} // namespace
