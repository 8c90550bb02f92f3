#include "bus/device_transactions.h"

#include "bus/bus_globals.h"
#include "core/crc8.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/sim/sim_control.h"
#include "platform/zolt/zolt.h"
#include "registry/variable_registry.h"
#include "tests/bus/bus_test_network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bus_test::BusTest;
using bus_test::kCounter;
using bus_test::kCoupler;
using bus_test::kHidden;
using bus_test::kNowhere;
using bus_test::kSwitch;
using bus_test::kThermometer;
using bus_test::RomBytes;

// The printed ROM of the driver's current device.
std::string CurrentRom() {
    std::uint8_t rom[8];
    ReadCurrentRom(rom);
    char text[17];
    RomToHex(text, rom);
    return text;
}

// A conversion as the temperature steps make it: arm the level, 0x44, wait the datasheet's
// conversion time, level back.
void Convert() {
    ASSERT_EQ(ZTAccess(BusSession, DriverStateBuffer), 1);
    ZTTresselLevel(BusSession, 0, 1, 2);
    ZTTouchByte(BusSession, 0x44);
    OsSleep(750);
    ZTTresselLevel(BusSession, 0, 0, 0);
}

TEST(RomToHex, WritesTheLastByteFirst) {
    const std::uint8_t rom[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    char text[17];
    EXPECT_EQ(RomToHex(text, rom), 16);
    EXPECT_STREQ(text, "0807060504030201");
}

TEST(TemperatureFromScratchpad, DecodesHalfDegreesSignAndCounts) {
    struct Case {
        std::uint8_t r0, r1, remain, perDegree;
        int ok;
        float celsius;
    };
    const Case cases[] = {
        {0x32, 0x00, 0x0C, 0x10, 1, 25.0f},
        // Only bit 0 of r1 is the sign.
        {0x32, 0xFE, 0x0C, 0x10, 1, 25.0f},
        // Raw -1 (-0.5): the floor gives a whole of -1.
        {0xFF, 0x01, 0x04, 0x10, 1, -0.5f},
        // Raw -3 (-1.5): whole -2, not -1, so the reading is not a degree too warm.
        {0xFD, 0xFF, 0x04, 0x10, 1, -1.5f},
        {0x92, 0xFF, 0x0C, 0x10, 1, -55.0f},
        {0xFA, 0x00, 0x0C, 0x10, 1, 125.0f},
        // A count per degree of 0 is refused.
        {0x32, 0x00, 0x0C, 0x00, 0, 0.0f},
    };
    for (const auto& c : cases) {
        const std::uint8_t r[9] = {c.r0, c.r1, 0, 0, 0xFF, 0xFF, c.remain, c.perDegree, 0};
        float celsius = 999.0f;
        ASSERT_EQ(TemperatureFromScratchpad(r, &celsius), c.ok) << int(c.r0);
        if (c.ok) {
            EXPECT_FLOAT_EQ(celsius, c.celsius) << int(c.r0);
        }
    }
}

class DeviceTransactionsTest : public BusTest {};

TEST_F(DeviceTransactionsTest, SelectDeviceConfirmsThePresenceOfTsNetAddress) {
    SetDevice(kThermometer);
    EXPECT_EQ(SelectDevice(), 1);
    EXPECT_EQ(CurrentRom(), kThermometer);

    SetDevice(kNowhere);
    EXPECT_EQ(SelectDevice(), 0);

    SetDevice(kThermometer);
    ASSERT_EQ(SimSetAbsent(kThermometer, 1), 1);
    EXPECT_EQ(SelectDevice(), 0);
}

TEST_F(DeviceTransactionsTest, SelectDeviceWithAShortAddressFailsWithoutBusTraffic) {
    SetDevice(kSwitch);
    ASSERT_EQ(SelectDevice(), 1);
    auto rom = RomBytes(kThermometer);
    rom.pop_back();
    SetVariable(TsNetAddress, rom);
    EXPECT_EQ(SelectDevice(), 0);
    EXPECT_EQ(CurrentRom(), kSwitch); // no ROM was set
}

TEST_F(DeviceTransactionsTest, CheckRomPresentFollowsReachability) {
    EXPECT_EQ(CheckRomPresent(RomBytes(kThermometer).data()), 1);
    EXPECT_EQ(CheckRomPresent(RomBytes(kNowhere).data()), 0);
    // Behind the coupler's auxiliary branch, which is off.
    EXPECT_EQ(CheckRomPresent(RomBytes(kHidden).data()), 0);
    SetDevice(kCoupler);
    ASSERT_EQ(SelectDevice(), 1);
    SetVariable(ChannelMask, {0x03});
    SetVariable(ChannelState, {0x02});
    ASSERT_EQ(CouplerSetBranch(), 1);
    EXPECT_NE(CheckRomPresent(RomBytes(kHidden).data()), 0);
}

TEST_F(DeviceTransactionsTest, ARomStartingWithZeroIsNotSetSoThePreviousDeviceIsAsked) {
    ASSERT_EQ(CheckRomPresent(RomBytes(kThermometer).data()), 1);
    auto rom = RomBytes(kNowhere);
    rom[0] = 0;
    EXPECT_EQ(CheckRomPresent(rom.data()), 1);
    EXPECT_EQ(CurrentRom(), kThermometer);
}

TEST_F(DeviceTransactionsTest, ReadTemperatureAfterAConversion) {
    SetDevice(kThermometer);
    ASSERT_EQ(SelectDevice(), 1);
    Convert();
    float celsius = 0;
    ASSERT_EQ(ReadTemperature(&celsius), 1);
    EXPECT_FLOAT_EQ(celsius, 25.0f);
}

TEST_F(DeviceTransactionsTest, TemperatureRoundTripsFromMinus55To125InSixteenths) {
    SetDevice(kThermometer);
    ASSERT_EQ(SelectDevice(), 1);
    for (int sixteenths = -55 * 16; sixteenths <= 125 * 16; ++sixteenths) {
        const double set = sixteenths / 16.0;
        ASSERT_EQ(SimSetTemperature(kThermometer, set), 1) << set;
        Convert();
        float celsius = 0;
        ASSERT_EQ(ReadTemperature(&celsius), 1) << set;
        ASSERT_EQ(celsius, static_cast<float>(set));
    }
}

TEST_F(DeviceTransactionsTest, TransactionsFailOnAVanishedOrNoisyDevice) {
    SetDevice(kThermometer);
    ASSERT_EQ(SelectDevice(), 1);
    Convert();
    float celsius = 0;

    ASSERT_EQ(SimSetAbsent(kThermometer, 1), 1);
    EXPECT_EQ(ReadTemperature(&celsius), 0); // 0xFF answers fail the CRC

    ASSERT_EQ(SimSetAbsent(kThermometer, 0), 1);
    ASSERT_EQ(SimSetNoise(kThermometer, 1.0), 1);
    EXPECT_EQ(ReadTemperature(&celsius), 0);

    ASSERT_EQ(SimSetNoise(kThermometer, 0.0), 1);
    EXPECT_EQ(ReadTemperature(&celsius), 1);
}

// Answers whose CRC-8 is right but which no temperature device sends: each is a failed read,
// and the caller's value is left as it was.
TEST_F(DeviceTransactionsTest, ReadTemperatureRefusesScratchpadsTheDeviceCannotSend) {
    struct Case {
        const char* what;
        std::uint8_t r0, r1, remain, perDegree;
        int ok;
        float celsius;
    };
    const Case cases[] = {
        {"25 degrees", 0x32, 0x00, 0x0C, 0x10, 1, 25.0f},
        {"the lowest the device reads", 0x92, 0xFF, 0x0C, 0x10, 1, -55.0f},
        {"the highest the device reads", 0xFA, 0x00, 0x0C, 0x10, 1, 125.0f},
        {"count remain equal to the count per degree", 0x32, 0x00, 0x10, 0x10, 1, 24.75f},
        {"-0.5 with the sign in every bit of r1", 0xFF, 0xFF, 0x04, 0x10, 1, -0.5f},
        {"-106.5 degrees", 0x2B, 0xFF, 0x04, 0x10, 0, 0.0f},
        {"a sixteenth below -55", 0x92, 0xFF, 0x0D, 0x10, 0, 0.0f},
        {"a sixteenth above 125", 0xFA, 0x00, 0x0B, 0x10, 0, 0.0f},
        {"127.5 degrees", 0xFF, 0x00, 0x0C, 0x10, 0, 0.0f},
        {"sign byte 0xFE", 0x32, 0xFE, 0x0C, 0x10, 0, 0.0f},
        {"sign byte 0x01", 0xFF, 0x01, 0x04, 0x10, 0, 0.0f},
        {"sign byte 0x80", 0x32, 0x80, 0x0C, 0x10, 0, 0.0f},
        {"count remain above the count per degree", 0x32, 0x00, 0x11, 0x10, 0, 0.0f},
        {"count remain 0xFF", 0x32, 0x00, 0xFF, 0x10, 0, 0.0f},
        {"no count per degree", 0x32, 0x00, 0x00, 0x00, 0, 0.0f},
    };
    SetDevice(kThermometer);
    ASSERT_EQ(SelectDevice(), 1);
    for (const Case& c : cases) {
        std::uint8_t r[9] = {c.r0, c.r1, 75, 70, 0xFF, 0xFF, c.remain, c.perDegree, 0};
        r[8] = core::Crc8(r, 8);
        ASSERT_EQ(SimSetScratchpad(kThermometer, r), 1);
        float celsius = 999.0f;
        EXPECT_EQ(ReadTemperature(&celsius), c.ok) << c.what;
        EXPECT_FLOAT_EQ(celsius, c.ok ? c.celsius : 999.0f) << c.what;
    }

    // The same good answer with a wrong CRC byte: the check the crafted answers pass.
    std::uint8_t r[9] = {0x32, 0x00, 75, 70, 0xFF, 0xFF, 0x0C, 0x10, 0};
    r[8] = static_cast<std::uint8_t>(core::Crc8(r, 8) ^ 0x01);
    ASSERT_EQ(SimSetScratchpad(kThermometer, r), 1);
    float celsius = 999.0f;
    EXPECT_EQ(ReadTemperature(&celsius), 0);
}

TEST_F(DeviceTransactionsTest, SwitchChannelAccessGivesTheInfoByte) {
    SetDevice(kSwitch);
    ASSERT_EQ(SelectDevice(), 1);
    std::uint8_t info = 0;
    ASSERT_EQ(SwitchChannelAccess(1, &info), 1);
    EXPECT_EQ(info & 0x03, 0x03); // both outputs off after power-on
    ASSERT_EQ(SimSetAbsent(kSwitch, 1), 1);
    EXPECT_EQ(SwitchChannelAccess(1, &info), 0);
}

TEST_F(DeviceTransactionsTest, SwitchWriteStatusSetsTheMaskedChannelsAndKeepsTheOthers) {
    SetDevice(kSwitch);
    ASSERT_EQ(SelectDevice(), 1);
    struct Step {
        std::uint8_t mask, state;
        int channel0On, channel1On;
    };
    const Step steps[] = {
        {0x01, 0x01, 1, 0}, // channel 0 on
        {0x02, 0x02, 1, 1}, // channel 1 on, channel 0 outside the mask stays on
        {0x01, 0x00, 0, 1}, // channel 0 off
        {0x03, 0x00, 0, 0}, // both off
        {0x03, 0x03, 1, 1},
    };
    for (const auto& step : steps) {
        SetVariable(ChannelMask, {step.mask});
        SetVariable(ChannelState, {step.state});
        ASSERT_EQ(SwitchWriteStatus(), 1) << int(step.mask) << " " << int(step.state);
        SimSwitchView view{};
        ASSERT_EQ(SimReadSwitch(kSwitch, &view), 1);
        EXPECT_EQ(view.channels[0].outputOn, step.channel0On) << int(step.mask);
        EXPECT_EQ(view.channels[1].outputOn, step.channel1On) << int(step.mask);
    }
}

TEST_F(DeviceTransactionsTest, SwitchWriteStatusEdgeCases) {
    SetDevice(kSwitch);
    ASSERT_EQ(SelectDevice(), 1);
    ASSERT_EQ(SimSetAbsent(kSwitch, 1), 1);
    // A mask of 0 needs no bus, so even a vanished switch "succeeds".
    SetVariable(ChannelMask, {0x00});
    SetVariable(ChannelState, {0x01});
    EXPECT_EQ(SwitchWriteStatus(), 1);
    // 0x04 masks no channel of ours but still goes to the bus.
    SetVariable(ChannelMask, {0x04});
    EXPECT_EQ(SwitchWriteStatus(), 0);
    ASSERT_EQ(SimSetAbsent(kSwitch, 0), 1);
    EXPECT_EQ(SwitchWriteStatus(), 1);
    // A missing variable fails before the bus.
    ClearVariable(ChannelState);
    EXPECT_EQ(SwitchWriteStatus(), 0);
}

TEST_F(DeviceTransactionsTest, CouplerReadStatusAndCommands) {
    SetDevice(kCoupler);
    ASSERT_EQ(SelectDevice(), 1);
    std::uint8_t status = 0xAA;
    ASSERT_EQ(CouplerReadStatus(&status), 1);
    EXPECT_EQ(status & 0x05, 0x00); // both branches off

    EXPECT_EQ(CouplerCommand(0xA5, 1), 1);
    ASSERT_EQ(CouplerReadStatus(&status), 1);
    EXPECT_EQ(status & 0x05, 0x01); // main on

    EXPECT_EQ(CouplerCommand(0x66, 1), 1);
    ASSERT_EQ(CouplerReadStatus(&status), 1);
    EXPECT_EQ(status & 0x05, 0x00);

    // The status read has no CRC: a silent bus is 0xFF repeated and passes the repeat check.
    ASSERT_EQ(SimSetAbsent(kCoupler, 1), 1);
    EXPECT_EQ(CouplerReadStatus(&status), 1);
    EXPECT_EQ(status, 0xFF);
    EXPECT_EQ(CouplerCommand(0xA5, 1), 0); // but a command gets no echo
}

TEST_F(DeviceTransactionsTest, CouplerSetBranchChoosesTheCommandByMaskAndState) {
    SetDevice(kCoupler);
    ASSERT_EQ(SelectDevice(), 1);
    struct Case {
        std::uint8_t mask, state;
        int mainOn, auxOn;
    };
    const Case cases[] = {
        {0x03, 0x02, 0, 1}, // 0x33: channel 1
        {0x03, 0x01, 1, 0}, // 0xA5: channel 0
        {0x03, 0x03, 1, 0}, // 0xA5 also when both are asked for
        {0x03, 0x00, 0, 0}, // 0x66: all off
        {0x01, 0x02, 0, 0}, // k = 0: all off
    };
    for (const auto& c : cases) {
        SetVariable(ChannelMask, {c.mask});
        SetVariable(ChannelState, {c.state});
        ASSERT_EQ(CouplerSetBranch(), 1) << int(c.mask) << " " << int(c.state);
        SimCouplerView view{};
        ASSERT_EQ(SimReadCoupler(kCoupler, &view), 1);
        EXPECT_EQ(view.branches[0].outputOn, c.mainOn) << int(c.mask) << " " << int(c.state);
        EXPECT_EQ(view.branches[1].outputOn, c.auxOn) << int(c.mask) << " " << int(c.state);
    }
    // A mask without channels 0 and 1 needs no bus, even with the coupler gone.
    ASSERT_EQ(SimSetAbsent(kCoupler, 1), 1);
    SetVariable(ChannelMask, {0x04});
    EXPECT_EQ(CouplerSetBranch(), 1);
    SetVariable(ChannelMask, {0x01});
    SetVariable(ChannelState, {0x01});
    EXPECT_EQ(CouplerSetBranch(), 0); // no echo
}

TEST_F(DeviceTransactionsTest, ReadCounterReadsThePageInInitState) {
    SetDevice(kCounter);
    ASSERT_EQ(SelectDevice(), 1);
    OsSleep(3000);
    for (std::uint8_t page : {0, 14, 15}) {
        SetVariable(InitState, {page});
        std::uint32_t count = 0;
        ASSERT_EQ(ReadCounter(&count), 1) << int(page);
        std::uint32_t expected = 0;
        ASSERT_EQ(SimReadCounter(kCounter, page, &expected), 1);
        EXPECT_EQ(count, expected) << int(page);
        EXPECT_EQ(count, 130u) << int(page); // start 100, 10 a second for 3 s
    }
}

TEST_F(DeviceTransactionsTest, ReadCounterFailures) {
    SetDevice(kCounter);
    ASSERT_EQ(SelectDevice(), 1);
    std::uint32_t count = 0;
    EXPECT_EQ(ReadCounter(&count), 0); // no InitState
    SetVariable(InitState, {0});
    ASSERT_EQ(SimSetNoise(kCounter, 1.0), 1);
    EXPECT_EQ(ReadCounter(&count), 0);
    ASSERT_EQ(SimSetNoise(kCounter, 0.0), 1);
    ASSERT_EQ(SimSetAbsent(kCounter, 1), 1);
    EXPECT_EQ(ReadCounter(&count), 0);
}

TEST_F(DeviceTransactionsTest, TransactionsFailWithoutASession) {
    SetDevice(kThermometer);
    ASSERT_EQ(SelectDevice(), 1);
    ZTEndSession(BusSession);
    float celsius = 0;
    EXPECT_EQ(ReadTemperature(&celsius), 0);
    EXPECT_EQ(SelectDevice(), 0);
}

} // namespace
