// The branch coupler through the ZT operations: the repeated status byte, the command echoes,
// one branch at a time, activity latches and the devices behind each branch.
#include "platform/zolt/sim/sim_control.h"
#include "tests/zolt/sim_test_support.h"

namespace {

// A simulated coupler with one thermometer behind each branch is switched by commands and checked
// from three sides: the bytes it sends back, its status byte, and whether StrongSelect reaches
// each thermometer. Command and Status both select the coupler before they send their block, so
// they can follow each other freely. Switch state and latches carry over from one call to the next
// within a test, so the order of the calls matters.
constexpr const char* kCoupler = "30000000003A07A4";
constexpr const char* kOnMainBranch = "AE000000000D52A2";
constexpr const char* kOnAuxBranch = "D400000000816EA2";

// Because input1 = 0 holds the auxiliary level low, switching that branch on gives 0x04 and not
// 0x0C.
const char* const kNetwork = R"(
[[device]]
rom = "30000000003A07A4"
kind = "coupler"
input1 = 0

[[device]]
rom = "AE000000000D52A2"
kind = "temperature"
parent = "30000000003A07A4"
branch = "main"

[[device]]
rom = "D400000000816EA2"
kind = "temperature"
parent = "30000000003A07A4"
branch = "aux"
)";

class CouplerDevice : public zolt_test::SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        Load(kNetwork);
    }

    // The status byte; the test fails unless it came twice.
    int Status() {
        EXPECT_EQ(Select(kCoupler), 1);
        // The 0x00 after 0x5A is required, since the coupler stays silent on 0x01 there. The two
        // 0xFF bytes are read slots that the coupler fills.
        const std::vector<std::uint8_t> block = Block({0x5A, 0x00, 0xFF, 0xFF});
        EXPECT_EQ(block[2], block[3]);
        return block[2];
    }

    // Sends a one-byte command with `slots` read slots; the bytes that came back.
    std::vector<std::uint8_t> Command(int command, int slots) {
        EXPECT_EQ(Select(kCoupler), 1);
        // Slots start as 0xFF so that the device can pull bits low; a slot nobody answers comes
        // back as 0xFF. The result includes the command itself, so the first answer is at index 1.
        std::vector<std::uint8_t> block(1 + static_cast<std::size_t>(slots), 0xFF);
        block[0] = static_cast<std::uint8_t>(command);
        return Block(block);
    }
};

TEST_F(CouplerDevice, CommandsAreEchoedAndSwitchOneBranchAtATime) {
    struct Step {
        int command;
        int slots;
        int expectedStatus; // bits 0-3: main on, main level, aux on, aux level
        bool mainReachable;
        bool auxReachable;
    };
    // The auxiliary input is low, so the auxiliary branch reads low even when on.
    const Step steps[] = {
        {0xA5, 1, 0x03, true, false},
        {0x33, 3, 0x04, false, true},
        {0xA5, 1, 0x03, true, false},
        {0x66, 1, 0x00, false, false},
    };
    // Each step starts from the state the last one left. Going from 0xA5 to 0x33 turns 0x03 into
    // 0x04, which shows that switching one branch on also switches the other off.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        const std::vector<std::uint8_t> back = Command(step.command, step.slots);
        EXPECT_EQ(back.back(), step.command) << "echo in the last slot";
        // The mask drops the latch bits 0x10 and 0x20, which build up over the steps.
        EXPECT_EQ(Status() & 0x0F, step.expectedStatus);
        EXPECT_EQ(StrongSelect(kOnMainBranch), step.mainReachable ? 1 : 0);
        EXPECT_EQ(StrongSelect(kOnAuxBranch), step.auxReachable ? 1 : 0);
    }
}

TEST_F(CouplerDevice, AuxiliaryOnAnswersStatusAndPresenceBeforeItsEcho) {
    std::vector<std::uint8_t> back = Command(0x33, 3);
    EXPECT_EQ(back[1] & 0x0F, 0x04);
    EXPECT_EQ(back[2], 0x00) << "a device answered on the auxiliary branch";
    EXPECT_EQ(back[3], 0x33);

    // The branch is already on when 0x33 is sent again, yet the presence byte must reflect the
    // device that has just gone.
    ASSERT_EQ(SimSetAbsent(kOnAuxBranch, 1), 1);
    back = Command(0x33, 3);
    EXPECT_EQ(back[2], 0xFF) << "no presence pulse";
}

TEST_F(CouplerDevice, AShortedBranchReadsLowAndCarriesNoAnswer) {
    Load(std::string(kNetwork) + "\n[[device]]\nrom = \"30000000000008A4\"\nkind = "
                                 "\"coupler\"\nshorted_main = true\n");
    // The first coupler's main branch, sound, for comparison; then the shorted one's.
    EXPECT_EQ(Command(0xA5, 1).back(), 0xA5);
    EXPECT_EQ(StrongSelect(kOnMainBranch), 1);
    ASSERT_EQ(Select("30000000000008A4"), 1);
    EXPECT_EQ(Block({0xA5, 0xFF}).back(), 0xA5) << "the coupler itself answers";
    // Status() addresses kCoupler, so the second coupler's status has to be read by hand.
    ASSERT_EQ(Select("30000000000008A4"), 1);
    EXPECT_EQ(Block({0x5A, 0x00, 0xFF, 0xFF})[2] & 0x0F, 0x01) << "main on, its level low";

    Load(R"(
[[device]]
rom = "30000000003A07A4"
kind = "coupler"
shorted_aux = true

[[device]]
rom = "D400000000816EA2"
kind = "temperature"
parent = "30000000003A07A4"
branch = "aux"
)");
    const std::vector<std::uint8_t> back = Command(0x33, 3);
    EXPECT_EQ(back[2], 0xFF) << "no presence pulse through the short";
    EXPECT_EQ(back[3], 0x33);
    // No input1 is set in this network, so the missing 0x08 comes with the short and not with a
    // configured low input.
    EXPECT_EQ(Status() & 0x0F, 0x04);
    EXPECT_EQ(StrongSelect(kOnAuxBranch), 0);
    // The auxiliary branch is still on here, so the short alone hides the thermometer from the
    // search.
    EXPECT_EQ(SearchAll(), std::vector<std::string>{kCoupler});
}

TEST_F(CouplerDevice, LatchesRecordLevelChangesUntilAllOff) {
    EXPECT_EQ(Status() & 0x30, 0);
    Command(0xA5, 1);
    EXPECT_EQ(Status() & 0x30, 0x10) << "main branch level rose";
    EXPECT_EQ(Status() & 0x30, 0x10) << "a status read leaves the latches";
    Command(0x66, 1);
    EXPECT_EQ(Status(), 0x00) << "all off clears the latches";
    ASSERT_EQ(SimSetInputLevel(kCoupler, 1, 1), 1);
    EXPECT_EQ(Status() & 0x30, 0) << "an input change on a branch that is off shows nothing";
    Command(0x33, 3);
    // Auxiliary on (0x04), its level now high (0x08) and its latch set (0x20) make 0x2C; the main
    // latch 0x10 stays clear after the all-off.
    EXPECT_EQ(Status(), 0x04 | 0x08 | 0x20);

    SimCouplerView view{};
    ASSERT_EQ(SimReadCoupler(kCoupler, &view), 1);
    EXPECT_EQ(view.branches[0].outputOn, 0);
    EXPECT_EQ(view.branches[1].outputOn, 1);
    EXPECT_EQ(view.branches[1].activity, 1);
}

TEST_F(CouplerDevice, GoesSilentOnWhatItDoesNotExpect) {
    ASSERT_EQ(Select(kCoupler), 1);
    // Getting back exactly the bytes sent means that no device pulled a slot low.
    EXPECT_EQ(Block({0x5A, 0x01, 0xFF, 0xFF}), (std::vector<std::uint8_t>{0x5A, 0x01, 0xFF, 0xFF}));
    EXPECT_EQ(Command(0x99, 2), (std::vector<std::uint8_t>{0x99, 0xFF, 0xFF}));
    EXPECT_EQ(Status(), 0x00) << "nothing switched";
}

} // namespace
