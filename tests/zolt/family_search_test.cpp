// The family search (ZTFamilyFirst) and the families that hold files (ZTFileFamilies): a search
// started with a family byte finds that family's first device, ZTNext goes on in search order,
// and a family with no device there leads the search to the device its bits reach.
#include "platform/zolt/sim/sim_control.h"
#include "tests/zolt/sim_test_support.h"

namespace {

using Roms = std::vector<std::string>;

// Families by their first byte, in search order (bit 0 first, 0 before 1): 0x04, 0x14, 0x12,
// 0x01, 0x03. Memory devices in 0x14 and 0x01; one of 0x14 behind the switch's channel 0.
const char* const kNetwork = R"(
[[device]]
rom = "0000000000000214"
kind = "memory"
[[device]]
rom = "0000000000000114"
kind = "memory"
[[device]]
rom = "0000000000000312"
kind = "temperature"
[[device]]
rom = "0000000000000404"
kind = "switch"
[[device]]
rom = "0000000000000501"
kind = "memory"
[[device]]
rom = "0000000000000603"
kind = "temperature"
[[device]]
rom = "0000000000000714"
kind = "memory"
parent = "0000000000000404"
channel = 0
)";

class FamilySearch : public zolt_test::SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        Load(kNetwork);
    }

    // The device the family search finds and up to `more` devices after it.
    Roms FromFamily(int family, int more) {
        Roms found;
        for (int step = ZTFamilyFirst(session_, state_, static_cast<std::int16_t>(family));
             step > 0 && static_cast<int>(found.size()) <= more; step = ZTNext(session_, state_)) {
            found.push_back(CurrentRomText());
        }
        return found;
    }
};

TEST_F(FamilySearch, FindsTheFamilysFirstDeviceAndGoesOnInSearchOrder) {
    ASSERT_EQ(SearchAll(), (Roms{"0000000000000404", "0000000000000214", "0000000000000114",
                                 "0000000000000312", "0000000000000501", "0000000000000603"}));
    struct Case {
        int family;
        Roms found; // the first device and the one after it, when there is one
    };
    const Case cases[] = {
        {0x14, {"0000000000000214", "0000000000000114"}},
        {0x04, {"0000000000000404", "0000000000000214"}},
        {0x01, {"0000000000000501", "0000000000000603"}},
        {0x03, {"0000000000000603"}}, // the last device: the search ends after it
        // No device of the family: where the devices differ the search follows the family's
        // bits (0x16: bit 0 clear, bit 1 set, which only 0x12 has; 0x24: bit 4 clear, which
        // only 0x04 has of those left), elsewhere the bit they share.
        {0x16, {"0000000000000312", "0000000000000501"}},
        {0x24, {"0000000000000404", "0000000000000214"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromFamily(c.family, 1), c.found) << "family " << c.family;
    }
}

TEST_F(FamilySearch, AFamilysDevicesFollowEachOtherUntilTheFamilyChanges) {
    EXPECT_EQ(FromFamily(0x14, 2),
              (Roms{"0000000000000214", "0000000000000114", "0000000000000312"}));
    // Channel 0 on: the device behind it is met with its family.
    ASSERT_TRUE(zolt_test::Crc16Closes(WriteSwitchStatus("0000000000000404", 0x5F)));
    EXPECT_EQ(FromFamily(0x14, 3), (Roms{"0000000000000214", "0000000000000114", "0000000000000714",
                                         "0000000000000312"}));
}

TEST_F(FamilySearch, ABadFamilyOrSessionFindsNothing) {
    EXPECT_EQ(ZTFamilyFirst(session_, state_, -1), 0);
    EXPECT_EQ(ZTFamilyFirst(session_, state_, 0x100), 0);
    EXPECT_EQ(ZTFamilyFirst(session_ + 1, state_, 0x14), 0);
    std::uint8_t families[4] = {};
    EXPECT_EQ(ZTFileFamilies(session_ + 1, families, 4), -1);
    EXPECT_EQ(ZTFileFamilies(session_, nullptr, 4), -1);
}

TEST_F(FamilySearch, FileFamiliesAreTheMemoryDevicesFamiliesOnceEachInSearchOrder) {
    std::uint8_t families[8] = {};
    ASSERT_EQ(ZTFileFamilies(session_, families, 8), 2);
    EXPECT_EQ(families[0], 0x14);
    EXPECT_EQ(families[1], 0x01);
    // As many as there is room for; also the one behind an off channel counts.
    std::uint8_t one[2] = {0, 0};
    EXPECT_EQ(ZTFileFamilies(session_, one, 1), 1);
    EXPECT_EQ(one[0], 0x14);
    EXPECT_EQ(one[1], 0);
    Load(R"(
[[device]]
rom = "0000000000000703"
kind = "memory"
parent = "0000000000000404"
channel = 1
[[device]]
rom = "0000000000000404"
kind = "switch"
)");
    ASSERT_EQ(ZTFileFamilies(session_, families, 8), 1);
    EXPECT_EQ(families[0], 0x03);
}

TEST(FamilySearchEmptyBus, NothingAnswers) {
    SimSetLockDirectory(zolt_test::PrivateLockDirectory().c_str());
    char error[256];
    ASSERT_EQ(SimLoadNetworkText("", error, sizeof error), 1) << error;
    const std::int32_t session = ZTExtendedStartSession(1, kZoltSimulatedPortType, nullptr);
    ASSERT_GT(session, 0);
    std::uint8_t state[64];
    std::uint8_t families[4];
    EXPECT_EQ(ZTFamilyFirst(session, state, 0x14), 0);
    EXPECT_EQ(ZTNext(session, state), 0);
    EXPECT_EQ(ZTFileFamilies(session, families, 4), 0);
    EXPECT_EQ(ZTEndSession(session), 1);
}

} // namespace
