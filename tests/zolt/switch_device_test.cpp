// The dual-channel switch through the ZT operations: channel access with its CRC, the info
// byte, activity latches, status writes and the devices behind a channel.
#include "platform/os/os_clock.h"
#include "platform/zolt/sim/sim_control.h"
#include "tests/zolt/sim_test_support.h"

#include <algorithm>

namespace {

using zolt_test::Crc16Closes;

constexpr const char* kSwitch = "CF00000000C419A3";
constexpr const char* kPoweredSwitch = "7C000000002F48A3";
constexpr const char* kBehind = "D6000000004711A2";
constexpr const char* kOnMain = "AF000000009B24A2";

const char* const kNetwork = R"(
[[device]]
rom = "CF00000000C419A3"
kind = "switch"
input1 = { points = [[0, 1], [10, 0], [20, 1]], repeat = 30 }

[[device]]
rom = "D6000000004711A2"
kind = "temperature"
parent = "CF00000000C419A3"
channel = 1
celsius = 30.0

[[device]]
rom = "AF000000009B24A2"
kind = "temperature"

[[device]]
rom = "7C000000002F48A3"
kind = "switch"
external_supply = true
input0 = 0
)";

class SwitchDevice : public zolt_test::SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        Load(kNetwork);
    }

    // The info byte of a channel access whose CRC checks.
    int Info(const char* rom, bool resetActivity) {
        const std::vector<std::uint8_t> block = ChannelAccess(rom, resetActivity);
        EXPECT_TRUE(Crc16Closes(block));
        return block[3];
    }

    bool Found(const char* rom) {
        const std::vector<std::string> all = SearchAll();
        return std::find(all.begin(), all.end(), rom) != all.end();
    }
};

TEST_F(SwitchDevice, ChannelAccessAnswersInfoDataAndCrc) {
    const std::vector<std::uint8_t> block = ChannelAccess(kSwitch, false);
    ASSERT_EQ(block.size(), 7u);
    EXPECT_EQ(block[0], 0xF5);
    EXPECT_EQ(block[1], 0x55);
    // Both outputs off (flip-flops 1), both levels high, no activity, two channels.
    EXPECT_EQ(block[3], 0x4F);
    EXPECT_TRUE(Crc16Closes(block));

    // External supply and a low input on channel 0.
    EXPECT_EQ(Info(kPoweredSwitch, false), 0xCB);
}

TEST_F(SwitchDevice, ActivityLatchCatchesEveryChangeAndClearsAfterAResetAccess) {
    struct Step {
        std::uint64_t atSeconds;
        bool resetActivity;
        int level1;
        int latch1;
    };
    // Input 1 is high, low from 10 s to 20 s, every 30 s.
    const Step steps[] = {
        {0, false, 1, 0},  {15, false, 0, 1}, // fell at 10 s
        {16, true, 0, 1},                     // reported, then cleared
        {17, false, 0, 0}, {25, true, 1, 1},  // rose at 20 s
        {26, false, 1, 0}, {55, false, 1, 1}, // fell at 40 s and rose at 50 s
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.atSeconds);
        OsUseVirtualClock(step.atSeconds * 1000);
        const int info = Info(kSwitch, step.resetActivity);
        EXPECT_EQ((info >> 3) & 1, step.level1);
        EXPECT_EQ((info >> 5) & 1, step.latch1);
        EXPECT_EQ((info >> 4) & 1, 0) << "channel 0 has no activity";
    }
}

TEST_F(SwitchDevice, StatusWriteSwitchesTheChannelAndItsBranch) {
    EXPECT_FALSE(Found(kBehind));
    EXPECT_EQ(StrongSelect(kBehind), 0);

    // Channel 1 on: data byte 0x3F (bit 6 clear), answered by the CRC of the four bytes.
    std::vector<std::uint8_t> block = WriteSwitchStatus(kSwitch, 0x3F);
    EXPECT_TRUE(Crc16Closes(block));
    // Output 1 on: flip-flop 0, its line pulled low, and that change latched.
    EXPECT_EQ(Info(kSwitch, true), 0x40 | 0x01 | 0x04 | 0x20);

    EXPECT_TRUE(Found(kBehind));
    EXPECT_EQ(StrongSelect(kBehind), 1);
    Convert(kBehind);
    EXPECT_EQ(ReadScratchpad(kBehind)[0], 60); // 30 degrees in half degrees

    block = WriteSwitchStatus(kSwitch, 0x7F);
    EXPECT_TRUE(Crc16Closes(block));
    EXPECT_FALSE(Found(kBehind));
    EXPECT_EQ(ReadScratchpad(kBehind), std::vector<std::uint8_t>(9, 0xFF));
}

TEST_F(SwitchDevice, ProtectedBitsChangeOnlyWhenWrittenAsZero) {
    SimSwitchView view{};
    WriteSwitchStatus(kSwitch, 0x7F);
    ASSERT_EQ(SimReadSwitch(kSwitch, &view), 1);
    EXPECT_EQ(view.protectedBits, 0x1F);
    WriteSwitchStatus(kSwitch, 0x7B);
    ASSERT_EQ(SimReadSwitch(kSwitch, &view), 1);
    EXPECT_EQ(view.protectedBits, 0x1B);
    WriteSwitchStatus(kSwitch, 0x7F);
    ASSERT_EQ(SimReadSwitch(kSwitch, &view), 1);
    EXPECT_EQ(view.protectedBits, 0x1B);
}

TEST_F(SwitchDevice, GoesSilentOnWhatItDoesNotExpect) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> block;
        std::size_t written;
    };
    const Case cases[] = {
        {"unknown command", {0x33, 0xFF, 0xFF, 0xFF, 0xFF}, 1},
        {"bad control byte", {0xF5, 0x5D, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 3},
        {"status write to another address", {0x55, 0x08, 0x00, 0x1F, 0xFF, 0xFF}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Select(kSwitch), 1);
        const std::vector<std::uint8_t> back = Block(c.block);
        for (std::size_t i = c.written; i < back.size(); ++i) {
            EXPECT_EQ(back[i], 0xFF) << i;
        }
    }
    SimSwitchView view{};
    ASSERT_EQ(SimReadSwitch(kSwitch, &view), 1);
    EXPECT_EQ(view.channels[0].outputOn, 0);
    EXPECT_EQ(view.channels[1].outputOn, 0);
}

TEST_F(SwitchDevice, InputLevelsSetAtRunTimeShowAsActivity) {
    ASSERT_EQ(SimSetInputLevel(kPoweredSwitch, 0, 1), 1);
    const int info = Info(kPoweredSwitch, true);
    EXPECT_EQ((info >> 2) & 1, 1);
    EXPECT_EQ((info >> 4) & 1, 1);
    EXPECT_EQ((Info(kPoweredSwitch, false) >> 4) & 1, 0);
    EXPECT_EQ(SimSetInputLevel(kPoweredSwitch, 2, 1), 0);
    EXPECT_EQ(SimSetInputLevel(kOnMain, 0, 1), 0);
}

} // namespace
