// Every script of the catalogue on the demo network, as a person would watch it in the status
// line, with the result its user gets.
#include "script_fixture.h"

#include "platform/zolt/sim/sim_control.h"
#include "script/script_catalogue.h"

#include <fstream>
#include <iterator>

namespace {

using Entries = std::vector<std::string>;

const StepShown kAcquire{"Aquire a session", "Session aquired"};
const StepShown kRelease{"Release the session", "Tressel Net released"};
const StepShown kFinished{"Finished", "Operation complete"};
const StepShown kDelay{"Delay 100ms", "Session valid, delay 100ms complete"};
const Entries kEnd{"status: End script normally\n"};

StepShown Selected(const char* rom) {
    return {"Select and verify device", std::string(rom) + " Device found and selected"};
}

class DemoScripts : public ScriptTest {};

TEST_F(DemoScripts, StartupChecksTheBusWithNoResult) {
    EXPECT_EQ(Run(StartupScript, 0), 1);
    EXPECT_EQ(
        transcript.Entries(),
        Shown({kAcquire, {"Verify Tressel", "Tressel setup is success"}, kRelease, kFinished}) +
            kEnd);
    EXPECT_EQ(SessionOpen(), 0);
}

TEST_F(DemoScripts, TemperatureReadsTheOffice) {
    SetAddress(kDemoOffice);
    EXPECT_EQ(Run(TemperatureScript, kTemperatureResultSize), 1);
    EXPECT_EQ(transcript.Entries(),
              Shown({kAcquire,
                     Selected(kDemoOffice),
                     {"Recall EE calibration", "Recall EE send successfully"},
                     {"Start Temperation Conversion", "Sent start temperature conversion"},
                     kDelay,
                     kDelay,
                     kDelay,
                     kDelay,
                     kDelay,
                     {"Read the temperature", "Temperature read success:  21.5 C,  70.7 F\n"},
                     kRelease,
                     kFinished}) +
                  kEnd);
    EXPECT_EQ(FloatAt(result), 21.5f);
}

TEST_F(DemoScripts, CouplerBranchThenTemperatureBehindIt) {
    SetAddress(kDemoFreezer);
    EXPECT_EQ(Run(TemperatureScript, kTemperatureResultSize), 0)
        << "the freezer is not reachable while the coupler's main branch is off";

    transcript.Clear();
    SetAddress(kDemoCoupler);
    SetVariable(ChannelMask, {0x01});
    SetVariable(ChannelState, {0x01});
    EXPECT_EQ(Run(CouplerBranchScript, kBranchResultSize), 1);
    EXPECT_EQ(transcript.Entries(), Shown({kAcquire,
                                           Selected(kDemoCoupler),
                                           {"Set the branch CPLR state", "Branch state set"},
                                           kRelease,
                                           kFinished}) +
                                        kEnd);
    EXPECT_EQ(Word(result, 0), 1u);

    transcript.Clear();
    SetAddress(kDemoFreezer);
    EXPECT_EQ(Run(TemperatureScript, kTemperatureResultSize), 1);
    EXPECT_EQ(FloatAt(result), -18.25f);
}

TEST_F(DemoScripts, SwitchBranchThenCountAndVelocityBehindIt) {
    SetAddress(kDemoPumpSwitch);
    SetVariable(ChannelMask, {0x01});
    SetVariable(ChannelState, {0x01});
    EXPECT_EQ(Run(SwitchBranchScript, kBranchResultSize), 1);
    EXPECT_EQ(transcript.Entries(), Shown({kAcquire,
                                           Selected(kDemoPumpSwitch),
                                           {"Set the branch SWCH state", "Branch state set"},
                                           kRelease,
                                           kFinished}) +
                                        kEnd);
    EXPECT_EQ(Word(result, 0), 1u);

    // Page 14 counts 40 a second from 1000. The bus takes its time (NETWORK.md): the branch
    // script 34.24 ms (confirmed select 14.96, channel access 9.92, status write 9.36), then the
    // count's confirmed select 14.96 and its read, a select 6.00 and 14 bytes 7.84, stamped at its
    // end: 63 ms, 1002 counts. Before the bus took time: 0 ms and 1000 counts.
    transcript.Clear();
    SetAddress(kDemoPumpCounter);
    SetVariable(InitState, {0x0E});
    EXPECT_EQ(Run(CountScript, kCounterResultSize), 1);
    EXPECT_EQ(transcript.Entries(), Shown({kAcquire,
                                           Selected(kDemoPumpCounter),
                                           {"Read a counter", "Counter read: 1002"},
                                           kRelease,
                                           kFinished}) +
                                        kEnd);
    EXPECT_EQ(Word(result, 0), kStartMs + 63);
    EXPECT_EQ(Word(result, 1), 1002u);
    EXPECT_EQ(Word(result, 2), 0u);
    EXPECT_EQ(Word(result, 3), 0u);

    // The velocity's select and first read (28.8 ms more: 91 ms, 1003 counts; before: 0 ms, 1000),
    // the five delays and the second read (513.84 ms more: 605 ms, 1023 counts; before: 500 ms,
    // 1020). The counter is taken at the read command, the time stamp after the read.
    transcript.Clear();
    EXPECT_EQ(Run(VelocityScript, kCounterResultSize), 1);
    EXPECT_EQ(transcript.Entries(), Shown({kAcquire,
                                           Selected(kDemoPumpCounter),
                                           {"Read a counter", "Counter read: 1003"},
                                           kDelay,
                                           kDelay,
                                           kDelay,
                                           kDelay,
                                           kDelay,
                                           {"Read a counter", "Counter read: 1023"},
                                           kRelease,
                                           kFinished}) +
                                        kEnd);
    EXPECT_EQ(Word(result, 0), kStartMs + 91);
    EXPECT_EQ(Word(result, 1), 1003u);
    EXPECT_EQ(Word(result, 2), kStartMs + 605);
    EXPECT_EQ(Word(result, 3), 1023u);
}

TEST_F(DemoScripts, SwitchLevelAndActivityOfTheContacts) {
    SetAddress(kDemoContacts);
    SetVariable(ChannelMask, {0x03});
    SetVariable(ChannelState, {0x00});
    EXPECT_EQ(Run(SwitchLevelScript, kChannelStateResultSize), 1);
    const Entries head = Shown({kAcquire, Selected(kDemoContacts)});
    const Entries tail = Shown({kRelease, kFinished}) + kEnd;
    EXPECT_EQ(transcript.Entries(), head +
                                        Shown({{"Set the switch state", "Branch state set"},
                                               {"Read the level state", "Switch State read: 4F"}}) +
                                        tail);
    EXPECT_EQ(result[0], 0x03) << "both contacts closed: both levels high";
    EXPECT_EQ(result[1], 0x03) << "the ChannelMask";

    transcript.Clear();
    EXPECT_EQ(Run(SwitchActivityScript, kChannelStateResultSize), 1);
    EXPECT_EQ(transcript.Entries(),
              head + Shown({{"Read the activity state", "Raw switch state read: 4F"}}) + tail);
    EXPECT_EQ(result[0], 0x00) << "nothing has changed yet";
    EXPECT_EQ(result[1], 0x03);
}

TEST_F(DemoScripts, CouplerLevelAndActivity) {
    // Main branch on, auxiliary off: the coupler senses a branch's level only while it is on, and
    // switching the main branch on latched a change on it.
    SetAddress(kDemoCoupler);
    SetVariable(ChannelMask, {0x03});
    SetVariable(ChannelState, {0x01});
    EXPECT_EQ(Run(CouplerLevelScript, kChannelStateResultSize), 1);
    const Entries head = Shown({kAcquire, Selected(kDemoCoupler)});
    const Entries tail = Shown({kRelease, kFinished}) + kEnd;
    EXPECT_EQ(transcript.Entries(), head +
                                        Shown({{"Set the switch state", "Branch state set"},
                                               {"Read the level state", "Switch State read: 13"}}) +
                                        tail);
    EXPECT_EQ(result[0], 0x01) << "main branch high, auxiliary low";
    EXPECT_EQ(result[1], 0x03);

    transcript.Clear();
    EXPECT_EQ(Run(CouplerActivityScript, kChannelStateResultSize), 1);
    EXPECT_EQ(transcript.Entries(),
              head + Shown({{"Read the activity state", "Raw switch state read: 13"}}) + tail);
    EXPECT_EQ(result[0], 0x01) << "activity on the main branch";
    EXPECT_EQ(result[1], 0x03);
    SimCouplerView coupler{};
    ASSERT_EQ(SimReadCoupler(kDemoCoupler, &coupler), 1);
    EXPECT_EQ(coupler.branches[0].outputOn, 0) << "an activity reading switches the outputs off";
}

TEST_F(DemoScripts, RomSwitchReportsEachListedRom) {
    // The tag memory is there, the second ROM is not on the network.
    SetVariable(InitState, RomBytes(kDemoTagMemory) + RomBytes("0100000000000011"));
    EXPECT_EQ(Run(RomSwitchScript, kRomSwitchResultSize), 1);
    EXPECT_EQ(
        transcript.Entries(),
        Shown({kAcquire}) +
            Lines({"status: Select and verify the state of a rom switch --> ",
                   "status: E2000000005E3CA1 switch ON\n", "status: 0100000000000011 switch OFF\n",
                   "status: Last ROM switch checked\n"}) +
            Shown({kRelease, kFinished}) + kEnd);
    EXPECT_EQ(result[0], 0x01);
}

TEST_F(DemoScripts, DiscoveryReadsThePlantRoomTag) {
    EXPECT_EQ(Run(DiscoveryScript, kDiscoveryResultSize), 1);
    // The coupler and the two thermometers come before the tag memory in search order (ROM bits
    // from bit 0 of the first byte, 0 first: A4, A2, A2, then A1); each is passed over.
    EXPECT_EQ(transcript.Entries(), Shown({kAcquire}) +
                                        Lines({"status: Read tag and next device --> ",
                                               "status: Interum step in tag search complete\n"}) +
                                        Dots(2) +
                                        Lines({"text: Tag file found on E2000000005E3CA1",
                                               "status: Tag search complete \n"}) +
                                        Shown({kRelease, kFinished}) + kEnd);

    std::ifstream file(TRESSEL_BUILT_DEMO_DIR "/plant_room.tagd", std::ios::binary);
    const std::vector<std::uint8_t> tag{std::istreambuf_iterator<char>(file), {}};
    ASSERT_GT(tag.size(), 3u);
    ASSERT_LE(tag.size(), result.size());
    EXPECT_EQ(
        std::vector<std::uint8_t>(result.begin(), result.begin() + static_cast<long>(tag.size())),
        tag);
}

} // namespace
