// The branch handler over walked tags on the simulated network: the branch device switched on at
// the group's start and off at its end, the branch stack across nesting, and the failure lines.
#include "cluster_fixture.h"

#include "cluster/branch_stack.h"
#include "platform/zolt/sim/sim_control.h"
#include "registry/variable_registry.h"
#include "script/script_catalogue.h"
#include "script/script_runner.h"
#include "tag/tag_walker.h"

#include <algorithm>

namespace {

using Lines = std::vector<std::string>;

// Adds looks at the simulated devices themselves, so a test can tell a switched output from a line
// that merely reports one.
class Branch : public ClusterTest {
  protected:
    // A failed read is reported by the EXPECT but does not stop the test, so the value returned
    // after it means nothing.
    int SwitchOutput(const char* rom, int channel) {
        SimSwitchView view{};
        EXPECT_EQ(SimReadSwitch(rom, &view), 1);
        return view.channels[channel].outputOn;
    }
    int CouplerOutput(int branch) {
        SimCouplerView view{};
        EXPECT_EQ(SimReadCoupler(kCoupler, &view), 1);
        return view.branches[branch].outputOn;
    }
    // Compares whole lines, indentation included, so the same text at another depth is not
    // counted.
    long Count(const std::string& line) const {
        return std::count(recorder.lines.begin(), recorder.lines.end(), line);
    }
};

// A branch's settings stand before its group: the handler reads them at the start call.
Bytes BranchSettings(const char* rom, int method, int mask, int state, const char* description) {
    // Only the description and address show up in the expected lines; the method, mask and state
    // are stored without being printed.
    return Join({Text(Description, description), Address(rom), Number(AccessMethod, method),
                 Number(ChannelMask, mask), Number(ChannelState, state)});
}

TEST_F(Branch, SwitchBranchIsOnForItsContentsAndOffAfterThem) {
    TagRecord tag = MakeTag({
        BranchSettings(kSwitch, 5, 1, 1, "Pump branch"),
        Group(TsBranch, {Group(TsSensor, {Text(Description, "Behind"), Number(AccessMethod, 1),
                                          Address(kBehindSwitch)})}),
    });
    // The 1 begins a walk and 0 resumes it. Each call pauses after one handler call, so this tag
    // takes three, for branch start, sensor and branch end, before a fourth reports done.
    EXPECT_EQ(WalkTag(tag, 1, 0), kWalkPaused);
    EXPECT_EQ(recorder.lines,
              (Lines{"TsBranch: ", "   Description:  Pump branch",
                     std::string("   TsNetAddress:  ") + kSwitch, "   RESULT: (set branch) 1"}));
    EXPECT_EQ(SwitchOutput(kSwitch, 0), 1);
    EXPECT_EQ(SwitchOutput(kSwitch, 1), 0);
    EXPECT_EQ(BranchStack.count, 1);
    // The start call clears its settings once the script has run, so the sensor inside the group
    // begins with none of them. What the end needs is by then on the branch stack.
    for (DescriptorCode code :
         {TsNetAddress, AccessMethod, Description, ChannelMask, ChannelState}) {
        EXPECT_EQ(IsVariableMissing(code), 1) << std::hex << code;
    }

    recorder.Clear();
    EXPECT_EQ(WalkTag(tag, 0, 0), kWalkPaused); // the sensor behind the branch answers
    // The simulated device sits at -18.5 degrees, and -18.5 * 9 / 5 + 32 gives -1.3. It hangs
    // behind channel 0, so this answer also shows that the branch was really on. The text is
    // compared exactly, spelling and padding included.
    EXPECT_EQ(recorder.lines,
              (Lines{"   TsSensor: ", "      Description:  Behind",
                     std::string("      TsNetAddress:  ") + kBehindSwitch,
                     "      RESULT: (temperature) -18.5 Celcius,   -1.3 Fahrenhiet"}));
    EXPECT_EQ(IsVariableMissing(TsNetAddress), 1) << "the sensor cleared what the branch set";

    // The end restores the switch, its method and mask from the stack and turns channel 0 off.
    recorder.Clear();
    EXPECT_EQ(WalkTag(tag, 0, 0), kWalkPaused);
    EXPECT_EQ(recorder.lines, Lines{"   RESULT: (set branch) 1"});
    EXPECT_EQ(SwitchOutput(kSwitch, 0), 0);
    EXPECT_EQ(BranchStack.count, 0);
    for (DescriptorCode code : {TsNetAddress, AccessMethod, ChannelMask, ChannelState}) {
        EXPECT_EQ(IsVariableMissing(code), 1) << std::hex << code;
    }
    EXPECT_EQ(WalkTag(tag, 0, 0), kWalkDone);
}

TEST_F(Branch, EndSwitchesOnlyTheMaskedChannelOff) {
    // Channel 1 of the switch is on before the walk; the branch uses channel 0 only.
    SetVariable(TsNetAddress, RomBytes(kSwitch));
    // Bit 1 stands for channel 1 in both values, so 2 and 2 select that channel and turn it on.
    SetVariable(ChannelMask, {2});
    SetVariable(ChannelState, {2});
    std::uint8_t result[kBranchResultSize];
    // Run directly, without a walk: the script takes its address, mask and state from the
    // registry.
    ASSERT_EQ(RunScript(SwitchBranchScript, result, sizeof result), 1);
    ASSERT_EQ(SwitchOutput(kSwitch, 1), 1);

    TagRecord tag = MakeTag({BranchSettings(kSwitch, 5, 1, 1, "Pump"), Group(TsBranch, {})});
    EXPECT_EQ(WalkTag(tag, 1, 0), kWalkPaused);
    EXPECT_EQ(SwitchOutput(kSwitch, 0), 1);
    EXPECT_EQ(WalkTag(tag, 0, 0), kWalkPaused);
    EXPECT_EQ(SwitchOutput(kSwitch, 0), 0);
    EXPECT_EQ(SwitchOutput(kSwitch, 1), 1) << "outside the mask: left as it was";
}

// Mask 3 with state 2 leaves output 0 off and turns output 1 on, the one that leads to the hidden
// thermometer. Its 48.5 degrees print as 48.5 * 9 / 5 + 32 = 119.3.
TEST_F(Branch, CouplerBranchEndSendsAllOff) {
    TagRecord tag = MakeTag({
        BranchSettings(kCoupler, 8, 3, 2, "Boiler branch"),
        Group(TsBranch, {Group(TsSensor, {Text(Description, "Boiler return"),
                                          Number(AccessMethod, 1), Address(kHidden)})}),
    });
    EXPECT_EQ(WalkTag(tag, 1, 0), kWalkPaused);
    EXPECT_EQ(CouplerOutput(0), 0);
    EXPECT_EQ(CouplerOutput(1), 1);
    EXPECT_EQ(WalkTag(tag, 0, 0), kWalkPaused);
    EXPECT_EQ(recorder.lines.back(),
              "      RESULT: (temperature)  48.5 Celcius,  119.3 Fahrenhiet");
    EXPECT_EQ(WalkTag(tag, 0, 0), kWalkPaused);
    EXPECT_EQ(CouplerOutput(0), 0);
    EXPECT_EQ(CouplerOutput(1), 0);
    // The recorder was not cleared in between, so the start and the end each contribute one such
    // line.
    EXPECT_EQ(Count("   RESULT: (set branch) 1"), 2);
}

TEST_F(Branch, MissingSettingAtTheStartKeepsTheOthers) {
    // No ChannelState: the start runs nothing and clears nothing; the end brings its own 0.
    TagRecord tag = MakeTag({Text(Description, "No state"), Address(kSwitch),
                             Number(AccessMethod, 5), Number(ChannelMask, 1), Group(TsBranch, {})});
    EXPECT_EQ(WalkTag(tag, 1, 0), kWalkPaused);
    EXPECT_EQ(recorder.lines, (Lines{"TsBranch: ", "   Description:  No state",
                                     std::string("   TsNetAddress:  ") + kSwitch,
                                     "   RESULT: all required MIB variables not present"}));
    EXPECT_TRUE(recorder.statuses.empty()) << "no script ran";
    // Even the description stays, because clearing goes with a script run or an unknown method,
    // and neither happened here.
    EXPECT_EQ(Variable(Description), Bytes({'N', 'o', ' ', 's', 't', 'a', 't', 'e'}));
    EXPECT_EQ(Variable(TsNetAddress), RomBytes(kSwitch));

    recorder.Clear();
    EXPECT_EQ(WalkTag(tag, 0, 0), kWalkPaused);
    // The start pushed its entry although it ran nothing. The end gets address, method and mask
    // back from it, adds state 0, and so has all it needs to run the script.
    EXPECT_EQ(recorder.lines, Lines{"   RESULT: (set branch) 1"});
    EXPECT_EQ(SwitchOutput(kSwitch, 0), 0);
    EXPECT_EQ(IsVariableMissing(Description), 1);
}

TEST_F(Branch, UnknownMethodRunsNothingAndClears) {
    // None of these is a branch method, unlike the 5 and 8 used elsewhere here. The value 1 is one
    // that the sensor groups use, so a method valid for a sensor is still refused for a branch.
    for (int method : {0, 1, 6, 9, 255}) {
        SCOPED_TRACE(method);
        recorder.Clear();
        TagRecord tag =
            MakeTag({BranchSettings(kSwitch, method, 1, 1, "Odd"), Group(TsBranch, {})});
        EXPECT_EQ(WalkThrough(tag), kWalkDone);
        // The second RESULT line comes from the end call, which gets the same unknown method back
        // from the stack.
        EXPECT_EQ(recorder.lines, (Lines{"TsBranch: ", "   Description:  Odd",
                                         std::string("   TsNetAddress:  ") + kSwitch,
                                         "   RESULT: (Access method not known)",
                                         "   RESULT: (Access method not known)"}));
        EXPECT_TRUE(recorder.statuses.empty());
        EXPECT_EQ(SwitchOutput(kSwitch, 0), 0);
        EXPECT_EQ(IsVariableMissing(TsNetAddress), 1);
        EXPECT_EQ(BranchStack.count, 0);
    }
}

TEST_F(Branch, VanishedBranchDevicePrintsOnlyTheAbort) {
    ASSERT_EQ(SimSetAbsent(kSwitch, 1), 1);
    TagRecord tag = MakeTag({BranchSettings(kSwitch, 5, 1, 1, "Gone"), Group(TsBranch, {})});
    EXPECT_EQ(WalkTag(tag, 1, 0), kWalkPaused);
    // The abort line stands at the left margin and takes the place of the RESULT line.
    EXPECT_EQ(recorder.lines, (Lines{"TsBranch: ", "   Description:  Gone",
                                     std::string("   TsNetAddress:  ") + kSwitch,
                                     "Aborting script due to non-recoverable error"}));
    EXPECT_EQ(IsVariableMissing(TsNetAddress), 1);
    // The walk is left here with its entry still on the stack; TearDown empties it for the next
    // test.
    EXPECT_EQ(BranchStack.count, 1) << "pushed all the same, for the end call";
}

// Ten switches on the main bus, one per nested branch.
std::string NestedSwitch(int i) {
    // Numbers 0x100 to 0x109 give each depth a device of its own, so an output tells which branch
    // was switched.
    return NumberedRom(static_cast<unsigned>(0x100 + i), 0x12);
}

TEST_F(Branch, TenNestedBranchesOverflowTheStack) {
    std::string network;
    for (int i = 0; i < 10; ++i) {
        network += "[[device]]\nrom = \"" + NestedSwitch(i) + "\"\nkind = \"switch\"\n";
    }
    LoadNetwork(network);
    Bytes nested;
    // Built from the inside out: i = 9 wraps an empty group and each pass wraps the result so far,
    // which leaves device 0 outermost.
    for (int i = 9; i >= 0; --i) {
        nested = Join(
            {BranchSettings(NestedSwitch(i).c_str(), 5, 1, 1, "b"), Group(TsBranch, {nested})});
    }
    TagRecord tag = MakeTagFromImage(Group(ParseData, {nested}));

    // Ten calls for the ten branch starts; no end is reached yet, because each group opens the
    // next before it closes.
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(WalkTag(tag, i == 0 ? 1 : 0, 0), kWalkPaused);
    }
    EXPECT_EQ(recorder.LinesWith("ERROR"), Lines{"ERROR, exceeded 10 deep on branch stack"});
    // The tenth branch has nine around it, and 3 * 9 makes 27 spaces.
    EXPECT_EQ(recorder.LinesWith("TsBranch: ").back(), std::string(27, ' ') + "TsBranch: ");
    // The refused push leaves the nine entries alone, and the tenth start still switches its
    // device on.
    EXPECT_EQ(BranchStack.count, 9);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(SwitchOutput(NestedSwitch(i).c_str(), 0), 1) << "branch " << i + 1 << " on";
    }

    // The tenth end pops the ninth branch's entry: the ninth device goes off, the tenth stays on.
    ASSERT_EQ(WalkTag(tag, 0, 0), kWalkPaused);
    EXPECT_EQ(SwitchOutput(NestedSwitch(8).c_str(), 0), 0);
    EXPECT_EQ(SwitchOutput(NestedSwitch(9).c_str(), 0), 1);
    // Eight more ends take the other eight entries, turning off devices 7 down to 0.
    for (int i = 1; i < 9; ++i) {
        ASSERT_EQ(WalkTag(tag, 0, 0), kWalkPaused);
    }
    EXPECT_EQ(BranchStack.count, 0);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(SwitchOutput(NestedSwitch(i).c_str(), 0), 0) << "branch " << i + 1 << " off";
    }

    // The first branch's end finds the stack empty and nothing left to switch.
    recorder.Clear();
    ASSERT_EQ(WalkTag(tag, 0, 0), kWalkPaused);
    // An empty pop restores nothing, and the earlier ends cleared address, method and mask. Only
    // the state 0 that the end brings itself is present, so no script runs and that 0 stays in the
    // registry.
    EXPECT_EQ(recorder.lines, (Lines{"ERROR, branch post call without branch on stack",
                                     "   RESULT: all required MIB variables not present"}));
    EXPECT_EQ(Variable(ChannelState), Bytes{0});
    EXPECT_EQ(WalkTag(tag, 0, 0), kWalkDone);
    // No entry was ever saved for the tenth switch, so none of the ends turned it off.
    EXPECT_EQ(SwitchOutput(NestedSwitch(9).c_str(), 0), 1);
}

} // namespace
