// The temperature device through the ZT operations: conversions, the scratchpad and its CRC,
// the 85 degree power-on value, the encoding of every temperature, schedules.
#include "platform/os/os_clock.h"
#include "platform/zolt/sim/sim_control.h"
#include "tests/zolt/sim_test_support.h"

#include <functional>

namespace {

using zolt_test::Crc8;

// The ROM texts here must match the `rom` lines of the networks below, because the devices are
// found by this text.
constexpr const char* kOffice = "D6000000004711A2";
constexpr const char* kCycle = "AF000000009B24A2";

// Without bus time: conversions are timed to the millisecond (bus_time_test.cpp has the bus's).
const char* const kNetwork = R"(
[bus]
timing = "none"

[[device]]
rom = "D6000000004711A2"
kind = "temperature"
celsius = 21.5

[[device]]
rom = "AF000000009B24A2"
kind = "temperature"
celsius = { points = [[0, 10.0], [100, 20.0]], repeat = 200 }
conversion_ms = 300
)";

// How a reader decodes the scratchpad: whole = raw / 2 rounded down (an arithmetic shift).
double Decode(const std::vector<std::uint8_t>& r) {
    // Bit 0 of byte 1 is the sign. For -7.5 degrees the bytes are 0xF1 and 0x01, so raw is 241 -
    // 256 = -15.
    const int raw = (r[1] & 1) ? r[0] - 256 : r[0];
    // Integer division rounds toward zero, which would make -15 / 2 equal -7. The negative branch
    // rounds down instead: -((15 + 1) / 2) = -8.
    const int whole = raw >= 0 ? raw / 2 : -((-raw + 1) / 2);
    // With r[7] = 16 the last term adds 0 to 1 degree in sixteenths. 21.5 has raw 43, so whole is
    // 21, and 20.75 + (16 - 4) / 16 gives 21.5. Nine silent 0xFF bytes would decode to -1.25
    // rather than fail, so a plausible value does not prove that the device answered.
    return (whole - 0.25) + static_cast<double>(r[7] - r[6]) / r[7];
}

class TemperatureDevice : public zolt_test::SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        Load(kNetwork);
    }
};

TEST_F(TemperatureDevice, ScratchpadAfterAConversionCarriesTheValueAndItsCrc) {
    Convert(kOffice);
    const std::vector<std::uint8_t> pad = ReadScratchpad(kOffice);
    // This stops the test before pad[8] is read from a shorter answer.
    ASSERT_EQ(pad.size(), 9u);
    EXPECT_EQ(Crc8(pad.data(), 8), pad[8]);
    // Running the CRC over the data and its own CRC byte leaves 0, the short check that the later
    // tests use.
    EXPECT_EQ(Crc8(pad.data(), 9), 0);
    EXPECT_EQ(pad[4], 0xFF);
    EXPECT_EQ(pad[5], 0xFF);
    EXPECT_EQ(pad[7], 16);
    EXPECT_EQ(pad[1], 0x00);
    EXPECT_EQ(pad[0], 43); // 21.5 degrees is 43 half degrees
    EXPECT_DOUBLE_EQ(Decode(pad), 21.5);
}

// `act` runs after the device is selected and gets the session by reference, so that a case can
// end it and put a new one in its place.
struct PowerOnCase {
    const char* what;
    std::function<void(zolt_test::SimTest&, std::int32_t&)> act;
};

TEST_F(TemperatureDevice, ReadsEightyFiveUntilAPoweredConversionCompletes) {
    const PowerOnCase cases[] = {
        {"no conversion at all", [](zolt_test::SimTest&, std::int32_t&) {}},
        {"conversion level not armed",
         [](zolt_test::SimTest&, std::int32_t& session) {
             ZTTouchByte(session, 0x44);
             OsSleep(500);
             ZTTresselLevel(session, 0, 0, 0);
         }},
        {"level returned to normal too early",
         [](zolt_test::SimTest&, std::int32_t& session) {
             // The level is dropped after 100 ms, but 500 ms still pass in all. The value must
             // stay at 85 because power was lost, not because time was short.
             ZTTresselLevel(session, 0, 1, 2);
             ZTTouchByte(session, 0x44);
             OsSleep(100);
             ZTTresselLevel(session, 0, 0, 0);
             OsSleep(400);
         }},
        {"read before the conversion time, level still held",
         [](zolt_test::SimTest&, std::int32_t& session) {
             ZTTresselLevel(session, 0, 1, 2);
             ZTTouchByte(session, 0x44);
             OsSleep(200);
         }},
        {"session ended during the conversion",
         [](zolt_test::SimTest&, std::int32_t& session) {
             ZTTresselLevel(session, 0, 1, 2);
             ZTTouchByte(session, 0x44);
             ZTEndSession(session);
             OsSleep(500);
             // The new handle goes back through the reference into session_, which ReadScratchpad
             // then uses.
             session = ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr);
         }},
    };
    for (const PowerOnCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh network for each case keeps a completed conversion in one from hiding a failure
        // in the next.
        Load(kNetwork);
        ASSERT_EQ(Select(kOffice), 1);
        c.act(*this, session_);
        ASSERT_GT(session_, 0);
        const std::vector<std::uint8_t> pad = ReadScratchpad(kOffice);
        // The CRC must hold here too: 85 is a regular answer from the device, not a garbled read.
        EXPECT_EQ(Crc8(pad.data(), 9), 0);
        EXPECT_DOUBLE_EQ(Decode(pad), 85.0);
    }
}

TEST_F(TemperatureDevice, WithItsOwnSupplyAConversionNeedsNoConversionLevel) {
    Load(R"(
[[device]]
rom = "D6000000004711A2"
kind = "temperature"
celsius = -7.5
external_supply = true
conversion_ms = 300
)");
    // There is no level call in this test. The select inside the first ReadScratchpad comes in
    // mid-conversion and must not cancel it, since the second read expects the result.
    ASSERT_EQ(Select(kOffice), 1);
    ZTTouchByte(session_, 0x44);
    OsSleep(200);
    EXPECT_DOUBLE_EQ(Decode(ReadScratchpad(kOffice)), 85.0); // not done yet
    OsSleep(100);
    EXPECT_DOUBLE_EQ(Decode(ReadScratchpad(kOffice)), -7.5);
}

TEST_F(TemperatureDevice, EveryTemperatureInSixteenthsDecodesExactly) {
    // The loop covers both ends of the range, -880 to 2000 sixteenths, which is 2881 values.
    // Sixteenths are exact in a double, so the comparison below can use == without a tolerance.
    for (int sixteenths = -55 * 16; sixteenths <= 125 * 16; ++sixteenths) {
        const double celsius = sixteenths / 16.0;
        ASSERT_EQ(SimSetTemperature(kOffice, celsius), 1);
        Convert(kOffice);
        const std::vector<std::uint8_t> pad = ReadScratchpad(kOffice);
        ASSERT_EQ(Crc8(pad.data(), 9), 0) << celsius;
        // A larger count would make the fraction in Decode negative and borrow from the whole
        // degrees.
        ASSERT_LE(pad[6], 16) << celsius;
        ASSERT_EQ(Decode(pad), celsius);
    }
}

TEST_F(TemperatureDevice, OutOfRangeTemperaturesAreRefused) {
    // Both values lie just outside the -55 to 125 range that the loop above accepts. The last call
    // has a valid temperature but a ROM that is not in the network.
    EXPECT_EQ(SimSetTemperature(kOffice, -55.5), 0);
    EXPECT_EQ(SimSetTemperature(kOffice, 125.1), 0);
    EXPECT_EQ(SimSetTemperature("0000000000000001", 20.0), 0);
}

TEST_F(TemperatureDevice, FollowsItsScheduleOnTheOsClock) {
    struct Reading {
        std::uint64_t atSeconds;
        double celsius;
    };
    // Linear from 10 at 0 s to 20 at 100 s, held to 200 s, then again from 10; the value is
    // taken when the 300 ms conversion ends, in 1/16 degrees.
    const Reading readings[] = {
        {0, 10.0}, {50, 15.0}, {150, 20.0}, {250, 15.0}, {380, 20.0},
    };
    for (const Reading& reading : readings) {
        SCOPED_TRACE(reading.atSeconds);
        OsUseVirtualClock(reading.atSeconds * 1000);
        // The conversion started at 50 s ends at 50.3 s, where the schedule gives 15.03. That is
        // 240.48 sixteenths, stored as 240, hence exactly 15.0. At 380 s the schedule is 180 s
        // into its second round, in the held part.
        Convert(kCycle, 300);
        EXPECT_EQ(Decode(ReadScratchpad(kCycle)), reading.celsius);
    }
}

TEST_F(TemperatureDevice, ConversionNeedsItsWholeConversionTime) {
    // One millisecond short of conversion_ms: the level goes back too early and the power-on value
    // stays.
    Convert(kCycle, 299);
    EXPECT_EQ(Decode(ReadScratchpad(kCycle)), 85.0);
    // 10.0599 degrees are 160.96 sixteenths, which become 161, or 10.0625. Cutting off instead of
    // rounding would give 10.0.
    Convert(kCycle, 300);
    // Started at 0.299 s, taken at 0.599 s: 10.06 degrees.
    EXPECT_EQ(Decode(ReadScratchpad(kCycle)), 10.0625);
}

TEST_F(TemperatureDevice, StaysSilentOnAnythingButItsCommands) {
    const std::vector<std::uint8_t> silent(9, 0xFF);
    // 0x44 is a command the device knows, but it returns no data, so its read slots stay high like
    // those of the others.
    for (int command : {0xB8, 0x12, 0x44, 0xF5}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(Select(kOffice), 1);
        std::vector<std::uint8_t> block =
            Block({command, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        // The first byte is the command itself coming back, so only the nine read slots are
        // compared.
        EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + 1, block.end()), silent);
    }
}

TEST_F(TemperatureDevice, EveryAccessStartsANewTransaction) {
    Convert(kOffice);
    ASSERT_EQ(Select(kOffice), 1);
    // Two of the nine scratchpad bytes are read, which leaves the device in the middle of its
    // answer. If the next access did not reset it, the second block would carry on from there and
    // differ.
    std::vector<std::uint8_t> first = Block({0xBE, 0xFF, 0xFF});
    // Without a new access the device goes on sending; after one it waits for a command again.
    ASSERT_EQ(Select(kOffice), 1);
    std::vector<std::uint8_t> again = Block({0xBE, 0xFF, 0xFF});
    EXPECT_EQ(first, again);
}

} // namespace

// The 1/16-degree thermometer: its own scratchpad layout, its resolution and the conversion time
// each resolution implies.
class FineTemperatureDevice : public zolt_test::SimTest {};

std::string FineNetwork(int bits, double celsius, bool externalSupply) {
    return "[bus]\ntiming = \"none\"\n[[device]]\nrom = \"D6000000004711A8\"\n"
           "kind = \"temperature16\"\nresolution = " +
           std::to_string(bits) + "\ncelsius = " + std::to_string(celsius) +
           "\nexternal_supply = " + (externalSupply ? "true" : "false") + "\n";
}

TEST_F(FineTemperatureDevice, ScratchpadHoldsSixteenthsToItsResolution) {
    struct Case {
        int bits;
        double celsius;
        std::uint8_t r0, r1, config;
    };
    const Case cases[] = {
        {12, 25.0625, 0x91, 0x01, 0x7F}, // 401 sixteenths
        {11, 25.0625, 0x90, 0x01, 0x5F}, // bit 0 reads 0
        {10, 25.0625, 0x90, 0x01, 0x3F}, // bits 0-1 read 0
        {9, 25.4375, 0x90, 0x01, 0x1F},  // bits 0-2 read 0: rounded down to 25.0
        {12, -10.125, 0x5E, 0xFF, 0x7F}, // -162 sixteenths
        {9, -10.125, 0x58, 0xFF, 0x1F},  // rounded down to -10.5
        {12, -55.0, 0x90, 0xFC, 0x7F},   // the lowest
        {12, 125.0, 0xD0, 0x07, 0x7F},   // the highest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.celsius));
        Load(FineNetwork(c.bits, c.celsius, true));
        ASSERT_EQ(Select("D6000000004711A8"), 1);
        ZTTouchByte(session_, 0x44);
        OsSleep(750);
        const std::vector<std::uint8_t> pad = ReadScratchpad("D6000000004711A8");
        ASSERT_EQ(pad.size(), 9u);
        EXPECT_EQ(Crc8(pad.data(), 9), 0);
        EXPECT_EQ(pad[0], c.r0);
        EXPECT_EQ(pad[1], c.r1);
        EXPECT_EQ(pad[4], c.config);
        EXPECT_EQ(pad[5], 0xFF);
        EXPECT_EQ(pad[6], 0x0C);
        EXPECT_EQ(pad[7], 0x10);
    }
}

TEST_F(FineTemperatureDevice, PowersOnAtEightyFiveAndConvertsInItsResolutionsTime) {
    struct Case {
        int bits;
        std::uint32_t conversionMs;
    };
    for (const Case c : {Case{9, 94}, Case{10, 188}, Case{11, 375}, Case{12, 750}}) {
        SCOPED_TRACE(c.bits);
        Load(FineNetwork(c.bits, 20.0, true));
        const std::vector<std::uint8_t> before = ReadScratchpad("D6000000004711A8");
        EXPECT_EQ(before[0], 0x50);
        EXPECT_EQ(before[1], 0x05);
        ASSERT_EQ(Select("D6000000004711A8"), 1);
        ZTTouchByte(session_, 0x44);
        OsSleep(c.conversionMs - 1);
        EXPECT_EQ(ReadScratchpad("D6000000004711A8")[1], 0x05) << "not done yet";
        OsSleep(1);
        EXPECT_EQ(ReadScratchpad("D6000000004711A8")[0], 0x40); // 20.0 is 320 sixteenths
    }
}

// The faults that leave a thermometer with its power-on scratchpad after it had converted.
TEST_F(TemperatureDevice, LosingItsPowerBringsBackThePowerOnScratchpad) {
    struct Case {
        const char* what;
        const char* settings;
        bool armLevel;
    };
    const Case cases[] = {
        {"a power-on reset at every conversion", "power_on_reset = 1.0\n", true},
        {"bus-powered, converting without the conversion level", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(std::string("[bus]\ntiming = \"none\"\n[[device]]\nrom = \"D6000000004711A2\"\n"
                         "kind = \"temperature\"\ncelsius = 21.5\n") +
             c.settings);
        // A first conversion without the fault's draw: the level armed, no reset yet drawn.
        if (std::string(c.settings).empty()) {
            Convert(kOffice);
            ASSERT_DOUBLE_EQ(Decode(ReadScratchpad(kOffice)), 21.5);
        }
        ASSERT_EQ(Select(kOffice), 1);
        if (c.armLevel) {
            ZTTresselLevel(session_, 0, 1, 2);
        }
        ZTTouchByte(session_, 0x44);
        OsSleep(800);
        ZTTresselLevel(session_, 0, 0, 0);
        EXPECT_DOUBLE_EQ(Decode(ReadScratchpad(kOffice)), 85.0);
    }
}

TEST_F(TemperatureDevice, PowerOnResetsAreSeededAndNeverDrawnWithoutTheFault) {
    auto run = [this](const std::string& settings) {
        Load("[bus]\nseed = 3\ntiming = \"none\"\n[[device]]\nrom = \"D6000000004711A2\"\n"
             "kind = \"temperature\"\ncelsius = 21.5\nexternal_supply = true\n" +
             settings);
        std::string seen;
        for (int i = 0; i < 40; ++i) {
            Convert(kOffice, 800);
            seen += Decode(ReadScratchpad(kOffice)) == 85.0 ? 'R' : '.';
        }
        return seen;
    };
    const std::string first = run("power_on_reset = 0.3\n");
    EXPECT_EQ(run("power_on_reset = 0.3\n"), first);
    EXPECT_NE(first.find('R'), std::string::npos);
    EXPECT_NE(first.find('.'), std::string::npos);
    EXPECT_EQ(run(""), std::string(40, '.'));
}

// After a convert command a device on its own supply answers read slots with 0 until its
// conversion ends on the bus clock; the power supply read tells the two supplies apart.
TEST_F(TemperatureDevice, ReadSlotsSayWhileItConvertsAndHowItIsPowered) {
    Load(R"(
[[device]]
rom = "D6000000004711A2"
kind = "temperature"
celsius = 21.5
external_supply = true
conversion_ms = 300

[[device]]
rom = "AF000000009B24A2"
kind = "temperature"
)");
    ASSERT_EQ(Select(kOffice), 1);
    EXPECT_EQ(Block({0xB4, 0xFF})[1], 0xFF); // its own supply
    ASSERT_EQ(Select(kCycle), 1);
    EXPECT_EQ(Block({0xB4, 0xFF})[1], 0x00); // bus-powered

    ASSERT_EQ(Select(kOffice), 1);
    EXPECT_EQ(Block({0x44, 0xFF})[1], 0x00);
    OsSleep(250);
    EXPECT_EQ(ZTTouchByte(session_, 0xFF), 0x00);
    OsSleep(50);
    EXPECT_EQ(ZTTouchByte(session_, 0xFF), 0xFF);
    EXPECT_DOUBLE_EQ(Decode(ReadScratchpad(kOffice)), 21.5);
}
