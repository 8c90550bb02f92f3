// Step operations at their edges: the ROM list, results too small for what a step writes, second
// transactions, counter readings.
#include "script_fixture.h"

#include "platform/os/os_clock.h"
#include "platform/zolt/sim/sim_control.h"
#include "script/script_catalogue.h"
#include "script/script_runner.h"

namespace {

using Entries = std::vector<std::string>;

const StepShown kAcquire{"Aquire a session", "Session aquired"};
const StepShown kRelease{"Release the session", "Tressel Net released"};
const StepShown kFinished{"Finished", "Operation complete"};
const Entries kEnd{"status: End script normally\n"};
const Entries kErrorAbort{"text: Aborting script due to non-recoverable error"};
// This step prints one status line per ROM, which Shown cannot express because it pairs each step
// with a single answer.
const char* const kRomStep = "status: Select and verify the state of a rom switch --> ";

class StepOperations : public ScriptTest {};

// The list is taken in pieces of 8 bytes, so 20 bytes give two ROMs and the last 4 are passed over
// without an error. A ROM counts as ON when its device is found on the bus.
TEST_F(StepOperations, RomSwitchesCheckWholeRomsOnlyOneRunEach) {
    // 20 bytes: two ROMs and 4 bytes that make no ROM.
    SetVariable(InitState, RomBytes(kDemoOffice) + RomBytes("0100000000000011") +
                               std::vector<std::uint8_t>{0xA2, 0x11, 0x47, 0x00});
    EXPECT_EQ(Run(RomSwitchScript, kRomSwitchResultSize), 1);
    EXPECT_EQ(transcript.Entries(), Shown({kAcquire}) +
                                        Lines({kRomStep, "status: D6000000004711A2 switch ON\n",
                                               "status: 0100000000000011 switch OFF\n",
                                               "status: Last ROM switch checked\n"}) +
                                        Shown({kRelease, kFinished}) + kEnd);
    // Bit k of the result belongs to ROM k: the first is present and sets bit 0, the second is
    // absent and leaves bit 1 clear.
    EXPECT_EQ(result[0], 0x01);
    EXPECT_EQ(result[1], 0x00);
}

// Unlike the steps that refuse a short result, this one runs to a normal end and leaves out the
// bits that do not fit.
TEST_F(StepOperations, RomSwitchesBeyondTheResultAreCheckedButNotRecorded) {
    // Ten ROMs, present and absent in turn; a result of one byte has room for eight.
    std::vector<std::uint8_t> list;
    Entries shown;
    for (int k = 0; k < 10; ++k) {
        // Even positions are present and odd ones absent, so neighbouring bits differ and a
        // shifted bit would show.
        const char* rom = k % 2 == 0 ? kDemoOffice : "0100000000000011";
        list = list + RomBytes(rom);
        shown.push_back(std::string("status: ") + rom +
                        (k % 2 == 0 ? " switch ON\n" : " switch OFF\n"));
    }
    SetVariable(InitState, list);
    EXPECT_EQ(Run(RomSwitchScript, 1), 1);
    EXPECT_EQ(transcript.Entries(), Shown({kAcquire}) + Lines({kRomStep}) + shown +
                                        Lines({"status: Last ROM switch checked\n"}) +
                                        Shown({kRelease, kFinished}) + kEnd);
    // ROMs 0, 2, 4 and 6 are present, giving 1 + 4 + 16 + 64 = 0x55. ROM 8 is present too and gets
    // its status line, but its bit would need a second byte.
    EXPECT_EQ(result, std::vector<std::uint8_t>{0x55});
}

TEST_F(StepOperations, RomSwitchesWithoutListAbort) {
    // An empty variable and one too short for a single ROM are different cases: the first aborts
    // the script, the second passes with nothing checked.
    for (const std::vector<std::uint8_t>& list :
         {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{0x01, 0x02, 0x03}}) {
        transcript.Clear();
        SetVariable(InitState, list);
        const int outcome = Run(RomSwitchScript, kRomSwitchResultSize);
        if (list.empty()) {
            EXPECT_EQ(outcome, 0);
            // The message is followed directly by the abort text with no dots between, so an empty
            // list is not retried.
            EXPECT_EQ(transcript.Entries(), Shown({kAcquire,
                                                   {"Select and verify the state of a rom switch",
                                                    "Error, could not read init buffer in MIB"}}) +
                                                kErrorAbort);
            EXPECT_EQ(SessionOpen(), 0);
        } else {
            EXPECT_EQ(outcome, 1) << "three bytes make no ROM: nothing to check";
            EXPECT_EQ(transcript.Entries(), Shown({kAcquire,
                                                   {"Select and verify the state of a rom switch",
                                                    "Last ROM switch checked"}}) +
                                                Shown({kRelease, kFinished}) + kEnd);
        }
    }
}

// The level reads alone, without the set step before them in the catalogue's level scripts.
const ScriptStep kSwitchLevelOnly[] = {
    {OpAcquireSession, "Aquire a session"},
    {OpSelectDevice, "Select and verify device"},
    {OpReadSwitchLevel, "Read the level state"},
    {OpReleaseSession, "Release the session"},
    {OpFinished, "Finished"},
};
// With the catalogue's level scripts a short result is already refused by the set step, and the
// read's own size check would not be reached. These lists leave the set step out.
const ScriptStep kCouplerLevelOnly[] = {
    {OpAcquireSession, "Aquire a session"},
    {OpSelectDevice, "Select and verify device"},
    {OpReadCouplerLevel, "Read the level state"},
    {OpReleaseSession, "Release the session"},
    {OpFinished, "Finished"},
};

// A result too small for what a step writes is refused before anything is written past it.
TEST_F(StepOperations, ResultsTooSmallForTheStepAbort) {
    struct Case {
        const char* name;
        const ScriptStep* script;
        int size;
        const char* device;
        std::uint8_t mask;
        const char* step; // the step that refuses
    };
    // A temperature is a float of 4 bytes, so 3 is one too few, and the size of 0 makes Run pass a
    // null result. In the row "switch level script" it is the set step that refuses; the next two
    // rows reach the read step itself.
    const Case cases[] = {
        {"temperature", TemperatureScript, 3, kDemoOffice, 0, "Read the temperature"},
        {"temperature, no result", TemperatureScript, 0, kDemoOffice, 0, "Read the temperature"},
        {"switch branch", SwitchBranchScript, 3, kDemoPumpSwitch, 0x01,
         "Set the branch SWCH state"},
        {"coupler branch", CouplerBranchScript, 1, kDemoCoupler, 0x01, "Set the branch CPLR state"},
        {"switch level script", SwitchLevelScript, 1, kDemoContacts, 0x03, "Set the switch state"},
        {"switch level", kSwitchLevelOnly, 1, kDemoContacts, 0x03, "Read the level state"},
        {"coupler level", kCouplerLevelOnly, 1, kDemoCoupler, 0x03, "Read the level state"},
        {"switch activity", SwitchActivityScript, 1, kDemoContacts, 0x03,
         "Read the activity state"},
        {"coupler activity", CouplerActivityScript, 1, kDemoCoupler, 0x03,
         "Read the activity state"},
    };
    for (const Case& c : cases) {
        transcript.Clear();
        // The registry keeps its values from row to row, so each row writes its own address and
        // mask over those of the row before.
        SetAddress(c.device);
        SetVariable(ChannelMask, {c.mask});
        SetVariable(ChannelState, {0x01});
        EXPECT_EQ(Run(c.script, c.size), 0) << c.name;
        const Entries& entries = transcript.Entries();
        ASSERT_GE(entries.size(), 3u) << c.name;
        // The rows have different numbers of steps before the refusal, so the entries are counted
        // from the end: the step, its refusal, the abort text. With those three adjacent there is
        // no room for dots, so a size error is not retried.
        EXPECT_EQ(entries[entries.size() - 3], std::string("status: ") + c.step + " --> ")
            << c.name;
        EXPECT_EQ(entries[entries.size() - 2],
                  "status: Result length of " + std::to_string(c.size) + " too small.\n\n")
            << c.name;
        EXPECT_EQ(entries.back(), kErrorAbort[0]) << c.name;
        // Run fills the result with 0xEE, so zeros show that the runner cleared it and that the
        // refusing step wrote nothing, not even the part that would have fitted.
        EXPECT_EQ(result, std::vector<std::uint8_t>(static_cast<std::size_t>(c.size), 0)) << c.name;
        EXPECT_EQ(SessionOpen(), 0) << c.name;
    }
}

TEST_F(StepOperations, CounterResultTooSmallAborts) {
    SetAddress(kDemoPumpSwitch);
    SetVariable(ChannelMask, {0x01});
    SetVariable(ChannelState, {0x01});
    // The counter can be reached only through channel 0 of the pump switch, so a first script
    // turns that branch on. It must succeed, or the second run would fail at the select and never
    // come to the size check.
    ASSERT_EQ(Run(SwitchBranchScript, kBranchResultSize), 1);
    transcript.Clear();
    SetAddress(kDemoPumpCounter);
    SetVariable(InitState, {0x0E});
    EXPECT_EQ(Run(CountScript, kCounterResultSize - 1), 0);
    const Entries& entries = transcript.Entries();
    ASSERT_GE(entries.size(), 2u);
    // A reading result is four 32-bit words, 16 bytes, and this run offers one byte less.
    EXPECT_EQ(entries[entries.size() - 2], "status: Result length of 15 too small.\n\n");
    EXPECT_EQ(result, std::vector<std::uint8_t>(kCounterResultSize - 1, 0));
}

// The activity steps make their second transaction after a good read even when the result is
// too small: the switch's latches are cleared, the coupler's outputs switched off.
TEST_F(StepOperations, ActivityStepsMakeTheirSecondTransactionEvenWhenTheResultIsTooSmall) {
    ASSERT_EQ(SimSetInputLevel(kDemoContacts, 0, 0), 1); // the door opens: a change is latched
    SimSwitchView contacts{};
    ASSERT_EQ(SimReadSwitch(kDemoContacts, &contacts), 1);
    // The latch must be seen set beforehand; otherwise the 0 expected after the script would prove
    // nothing.
    ASSERT_EQ(contacts.channels[0].activity, 1);
    SetAddress(kDemoContacts);
    SetVariable(ChannelMask, {0x03});
    // The return value 0 shows that the result was refused, while the cleared latch read back
    // below shows that the second transaction had already been made.
    EXPECT_EQ(Run(SwitchActivityScript, 1), 0);
    ASSERT_EQ(SimReadSwitch(kDemoContacts, &contacts), 1);
    EXPECT_EQ(contacts.channels[0].activity, 0);

    SetAddress(kDemoCoupler);
    SetVariable(ChannelMask, {0x01});
    SetVariable(ChannelState, {0x01});
    // The output is first switched on by a script of its own with a result of full size, so that
    // the activity script has something to switch off.
    ASSERT_EQ(Run(CouplerBranchScript, kBranchResultSize), 1);
    SimCouplerView coupler{};
    ASSERT_EQ(SimReadCoupler(kDemoCoupler, &coupler), 1);
    ASSERT_EQ(coupler.branches[0].outputOn, 1);
    EXPECT_EQ(Run(CouplerActivityScript, 1), 0);
    ASSERT_EQ(SimReadCoupler(kDemoCoupler, &coupler), 1);
    EXPECT_EQ(coupler.branches[0].outputOn, 0);
}

class CounterReadings : public ScriptTest {
  protected:
    void SetUp() override {
        // The base class goes first, because it loads the network and empties the registry; the
        // variables and the open branch set up below would be lost if it ran later.
        ScriptTest::SetUp();
        // The pump counter sits behind the pump switch's channel 0.
        SetAddress(kDemoPumpSwitch);
        SetVariable(ChannelMask, {0x01});
        SetVariable(ChannelState, {0x01});
        ASSERT_EQ(Run(SwitchBranchScript, kBranchResultSize), 1);
        // Only the entries of the branch script are dropped. The bus time it took stays on the
        // clock and is part of the time stamps a test sees.
        transcript.Clear();
        SetAddress(kDemoPumpCounter);
        SetVariable(InitState, {0x0E}); // page 14: 40 counts a second from 1000
    }
};

TEST_F(CounterReadings, ThirdReadingOverwritesTheSecond) {
    const ScriptStep script[] = {
        {OpAcquireSession, "Aquire a session"},
        {OpSelectDevice, "Select and verify device"},
        {OpReadCounter, "Read a counter"},
        {OpDelay, "Delay 100ms"},
        {OpReadCounter, "Read a counter"},
        {OpDelay, "Delay 100ms"},
        {OpReadCounter, "Read a counter"},
        {OpReleaseSession, "Release the session"},
        {OpFinished, "Finished"},
    };
    // The first stamp is 34.24 + 14.96 + 13.84 = 63.04 ms after the start. Each further reading
    // adds a delay of 100 ms and a read of 13.84 ms, which puts the second near 176 ms and the
    // third at 290.72 ms.
    EXPECT_EQ(Run(script, kCounterResultSize), 1);
    // With the bus's time (NETWORK.md): the branch script 34.24 ms, the select 14.96 ms, each read
    // 13.84 ms, stamped at its end. Before the bus took time: 0 ms, 1000 and 200 ms, 1008.
    EXPECT_EQ(Word(result, 0), kStartMs + 63);
    EXPECT_EQ(Word(result, 1), 1002u);
    // Words 2 and 3 hold the last reading, not the second. The gap to the first is 290 - 63 = 227
    // ms, about 9 counts at 40 a second, which agrees with 1011 - 1002.
    EXPECT_EQ(Word(result, 2), kStartMs + 290);
    EXPECT_EQ(Word(result, 3), 1011u);
}

// The counter vanishes or turns noisy right after the first reading.
TEST_F(CounterReadings, VelocityWhoseSecondReadingKeepsFailingIsAbortedAfter21) {
    struct Case {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer.
        int (*fault)();
    };
    const Case cases[] = {
        {"absent", [] { return SimSetAbsent(kDemoPumpCounter, 1); }},
        {"noisy", [] { return SimSetNoise(kDemoPumpCounter, 1.0); }},
    };
    for (const Case& c : cases) {
        transcript.Clear();
        // The clock is set back for each row because SetUp and the row before have moved it on.
        // The network is not loaded again, so the branch opened in SetUp stays on.
        OsUseVirtualClock(kStartMs); // the counter reads 1000 again
        // Both faults are undone before each row; a counter still absent from the first row would
        // make the second fail at its select.
        ASSERT_EQ(SimSetAbsent(kDemoPumpCounter, 0), 1);
        ASSERT_EQ(SimSetNoise(kDemoPumpCounter, 0.0), 1);
        // The fault strikes as the first good reading is shown, so the select and that reading
        // succeed and the attempts of the second reading fail.
        transcript.onEntry = [&c](const std::string& entry) {
            if (entry.rfind("status: Counter read: ", 0) == 0) {
                ASSERT_EQ(c.fault(), 1);
            }
        };
        EXPECT_EQ(Run(VelocityScript, kCounterResultSize), 0) << c.name;
        const Entries& entries = transcript.Entries();
        // One message and 20 dots stand for the 21 attempts that a counted failure is allowed.
        const Entries tail =
            Lines({"status: Read a counter --> ", "status: Error, reading counter value\n"}) +
            Dots(20) + kErrorAbort;
        ASSERT_GE(entries.size(), tail.size()) << c.name;
        EXPECT_EQ(Entries(entries.end() - static_cast<long>(tail.size()), entries.end()), tail)
            << c.name;
        // The select and the first read take 28.8 ms of bus time (before: 0 ms, 1000 counts).
        EXPECT_EQ(Word(result, 0), kStartMs + 29) << c.name;
        EXPECT_EQ(Word(result, 1), 1000u) << c.name;
        // The failed attempts leave the second half of the result as the runner zeroed it, while
        // the first reading stays in words 0 and 1 despite the abort.
        EXPECT_EQ(Word(result, 2), 0u) << c.name;
        EXPECT_EQ(Word(result, 3), 0u) << c.name;
        EXPECT_EQ(SessionOpen(), 0) << c.name;
    }
}

} // namespace
