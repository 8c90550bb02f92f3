// Selection and search through the ZT operations: ZTRom, ZTAccess, ZTStrongAccess, and the
// binary-search order of ZTFirst / ZTNext over the devices that are reachable.
#include "platform/zolt/sim/sim_control.h"
#include "tests/zolt/sim_test_support.h"

namespace {

using Roms = std::vector<std::string>;

// ROMs that differ in their low bits, so that search order and numeric order disagree.
const char* const kNetwork = R"(
[[device]]
rom = "0000000000000001"
kind = "temperature"
[[device]]
rom = "0000000000000002"
kind = "temperature"
[[device]]
rom = "0000000000000003"
kind = "temperature"
[[device]]
rom = "0000000000000004"
kind = "temperature"
[[device]]
rom = "8000000000000004"
kind = "temperature"
[[device]]
rom = "0000000000000010"
kind = "coupler"
[[device]]
rom = "0000000000000020"
kind = "temperature"
parent = "0000000000000010"
branch = "main"
[[device]]
rom = "0000000000000040"
kind = "switch"
parent = "0000000000000010"
branch = "aux"
[[device]]
rom = "0000000000000080"
kind = "temperature"
parent = "0000000000000040"
channel = 0
)";

class BusSelection : public zolt_test::SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        Load(kNetwork);
    }

    void CouplerCommand(int command, int slots) {
        ASSERT_EQ(Select("0000000000000010"), 1);
        std::vector<std::uint8_t> block(1 + static_cast<std::size_t>(slots), 0xFF);
        block[0] = static_cast<std::uint8_t>(command);
        ASSERT_EQ(Block(block).back(), command);
    }
};

TEST_F(BusSelection, SearchFindsDevicesInBinarySearchOrder) {
    // Bit 0 of the first byte decides first, 0 before 1; the last byte's bit 7 decides last.
    EXPECT_EQ(SearchAll(), (Roms{"0000000000000010", "0000000000000004", "8000000000000004",
                                 "0000000000000002", "0000000000000001", "0000000000000003"}));
}

TEST_F(BusSelection, DevicesBehindAnOffBranchAreNotFound) {
    CouplerCommand(0xA5, 1);
    EXPECT_EQ(SearchAll(),
              (Roms{"0000000000000020", "0000000000000010", "0000000000000004", "8000000000000004",
                    "0000000000000002", "0000000000000001", "0000000000000003"}));

    // Nested: the switch behind the auxiliary branch, and a device behind the switch's
    // channel 0, reachable only while both are on.
    CouplerCommand(0x33, 3);
    EXPECT_EQ(StrongSelect("0000000000000020"), 0);
    EXPECT_EQ(StrongSelect("0000000000000040"), 1);
    EXPECT_EQ(StrongSelect("0000000000000080"), 0);
    ASSERT_TRUE(zolt_test::Crc16Closes(WriteSwitchStatus("0000000000000040", 0x5F)));
    EXPECT_EQ(StrongSelect("0000000000000080"), 1);
    CouplerCommand(0x66, 1);
    EXPECT_EQ(StrongSelect("0000000000000080"), 0);
    EXPECT_EQ(SearchAll().size(), 6u);
}

TEST_F(BusSelection, SearchEndsAndStartsAgainWithFirst) {
    const std::size_t count = SearchAll().size();
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(ZTNext(session_, state_), 0);
    EXPECT_EQ(ZTNext(session_, state_), 0);
    EXPECT_EQ(ZTFirst(session_, state_), 1);
    std::int16_t words[8] = {};
    ASSERT_EQ(ZTRom(session_, state_, words), 1);
    EXPECT_EQ(words[0], 0x10);
}

TEST_F(BusSelection, RomSetsAndReadsTheCurrentDevice) {
    std::int16_t words[8] = {};
    ASSERT_EQ(ZTRom(session_, state_, words), 1);
    EXPECT_EQ(words[0], 0) << "no current device yet";

    std::int16_t set[8] = {0x104, 0, 0, 0, 0, 0, 0, 0x80}; // only the low byte of a word counts
    ASSERT_EQ(ZTRom(session_, state_, set), 1);
    std::int16_t read[8] = {};
    ASSERT_EQ(ZTRom(session_, state_, read), 1);
    EXPECT_EQ(read[0], 0x04);
    EXPECT_EQ(read[7], 0x80);
    EXPECT_EQ(ZTStrongAccess(session_, state_), 1);
}

TEST_F(BusSelection, AccessReportsPresenceWhateverTheCurrentDevice) {
    // Any device answering the reset makes ZTAccess 1; only the strong access confirms the
    // current one, and an unknown device leaves every read slot high.
    EXPECT_EQ(Select("00000000000000FF"), 1);
    EXPECT_EQ(Block({0xBE, 0xFF, 0xFF}), (std::vector<std::uint8_t>{0xBE, 0xFF, 0xFF}));
    EXPECT_EQ(StrongSelect("00000000000000FF"), 0);
    EXPECT_EQ(StrongSelect("0000000000000003"), 1);
    EXPECT_EQ(ZTSetup(session_), 1);
}

TEST(EmptyBus, NothingAnswers) {
    SimSetLockDirectory(zolt_test::PrivateLockDirectory().c_str());
    char error[256];
    ASSERT_EQ(SimLoadNetworkText("", error, sizeof error), 1) << error;
    const std::int32_t session = ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr);
    ASSERT_GT(session, 0);
    std::uint8_t state[64];
    EXPECT_EQ(ZTSetup(session), 1);
    EXPECT_EQ(ZTAccess(session, state), 0);
    EXPECT_EQ(ZTFirst(session, state), 0);
    EXPECT_EQ(ZTNext(session, state), 0);
    EXPECT_EQ(ZTEndSession(session), 1);
}

} // namespace
