// Every script of the catalogue on a network with faults: what the status line and the text show,
// and whether the script ends or is aborted.
#include "script_fixture.h"

#include "bus/bus_globals.h"
#include "bus/tag_file_search.h"
#include "platform/zolt/sim/sim_control.h"
#include "script/script_catalogue.h"
#include "script/script_runner.h"

#include <functional>

namespace {

using Entries = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// One device of each kind, all on the main bus.
constexpr const char* kNetwork = R"(
[bus]
seed = 7

[[device]]
rom = "5A00000000000101"
kind = "memory"
[[device.file]]
name = "TAGD"
ext = 0
hex = "C2CF0011223344"

[[device]]
rom = "2800000000000102"
kind = "temperature"
celsius = 30.0

[[device]]
rom = "1200000000000103"
kind = "switch"

[[device]]
rom = "1F00000000000104"
kind = "coupler"

[[device]]
rom = "1D00000000000105"
kind = "counter"
rate = 10
start = 500
)";

// These repeat the rom values in kNetwork and must change with them: the fault injectors and the
// expected transcripts name a device by this text.
constexpr const char* kMemory = "5A00000000000101";
constexpr const char* kThermometer = "2800000000000102";
constexpr const char* kSwitch = "1200000000000103";
constexpr const char* kCoupler = "1F00000000000104";
constexpr const char* kCounter = "1D00000000000105";

// One script with what it needs to run. The size is that of the result it is run with, and the
// three byte lists go to ChannelMask, ChannelState and InitState before the run. StartupScript
// works on no single device, so its device is null.
struct ScriptCase {
    const char* name;
    const ScriptStep* script;
    int size;
    const char* device; // the device the script works on
    Bytes mask, state, init;
};

// Every case succeeds on the network without faults, so a failure in the later tests comes from
// the injected fault. RomSwitchScript takes its device from InitState, as the bytes of the ROM to
// look for.
const ScriptCase kCases[] = {
    {"StartupScript", StartupScript, kStartupResultSize, nullptr, {}, {}, {}},
    {"DiscoveryScript", DiscoveryScript, kDiscoveryResultSize, kMemory, {}, {}, {}},
    {"TemperatureScript", TemperatureScript, kTemperatureResultSize, kThermometer, {}, {}, {}},
    {"SwitchBranchScript", SwitchBranchScript, kBranchResultSize, kSwitch, {0x01}, {0x01}, {}},
    {"CouplerBranchScript", CouplerBranchScript, kBranchResultSize, kCoupler, {0x01}, {0x01}, {}},
    {"SwitchLevelScript", SwitchLevelScript, kChannelStateResultSize, kSwitch, {0x03}, {0x00}, {}},
    {"CouplerLevelScript",
     CouplerLevelScript,
     kChannelStateResultSize,
     kCoupler,
     {0x03},
     {0x01},
     {}},
    {"SwitchActivityScript",
     SwitchActivityScript,
     kChannelStateResultSize,
     kSwitch,
     {0x03},
     {},
     {}},
    {"CouplerActivityScript",
     CouplerActivityScript,
     kChannelStateResultSize,
     kCoupler,
     {0x03},
     {},
     {}},
    {"RomSwitchScript",
     RomSwitchScript,
     kRomSwitchResultSize,
     kThermometer,
     {},
     {},
     RomBytes(kThermometer)},
    {"VelocityScript", VelocityScript, kCounterResultSize, kCounter, {}, {}, {0x00}},
    {"CountScript", CountScript, kCounterResultSize, kCounter, {}, {}, {0x00}},
};

const StepShown kAcquire{"Aquire a session", "Session aquired"};
// A step shows two entries, its text with an arrow and then its message. This tail starts at the
// release step, so a transcript ending with it shows that the session was given back before the
// normal end.
const Entries kTail{"status: Release the session --> ", "status: Tressel Net released\n",
                    "status: Finished --> ", "status: Operation complete\n",
                    "status: End script normally\n"};
const Entries kErrorAbort{"text: Aborting script due to non-recoverable error"};

// The transcript when the ROM cannot be selected. The message is shown for the first attempt, and
// each of the remaining kStepAttemptLimit - 1 attempts adds a dot before the script gives up.
Entries SelectFails(const char* rom) {
    return Shown(
               {kAcquire,
                {"Select and verify device", std::string(rom) + " Error, could not find device"}}) +
           Dots(kStepAttemptLimit - 1) + kErrorAbort;
}

// No interim line and no dots, since those stand for devices passed over and here none answers.
// Finding no tag is a normal end, so kTail follows rather than the abort.
Entries NoTagFound() {
    return Shown({kAcquire}) +
           Lines({"status: Read tag and next device --> ", "status: Tag search complete \n"}) +
           kTail;
}

// A ROM that does not answer is reported as OFF, which is a result and not an error, so the script
// still ends normally. One line is enough because the case lists one ROM, kThermometer.
Entries RomSwitchOff() {
    return Shown({kAcquire}) +
           Lines({"status: Select and verify the state of a rom switch --> ",
                  std::string("status: ") + kThermometer + " switch OFF\n",
                  "status: Last ROM switch checked\n"}) +
           kTail;
}

// The size check comes first: with a transcript shorter than the tail, the start iterator would
// lie before the first entry.
bool EndsWith(const Entries& entries, const Entries& tail) {
    return entries.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), entries.end() - static_cast<long>(tail.size()));
}

class FaultyNetwork : public ScriptTest {
  protected:
    // Runs the case on a fresh copy of the network after `inject` put in the fault.
    int RunCase(const ScriptCase& c, const std::function<void(const ScriptCase&)>& inject) {
        LoadNetwork(kNetwork);
        ResetDeviceAttemptsForTests();
        transcript.Clear();
        if (c.device != nullptr) {
            SetAddress(c.device);
        }
        SetVariable(ChannelMask, c.mask);
        SetVariable(ChannelState, c.state);
        SetVariable(InitState, c.init);
        // The fault goes in after the load, which would otherwise replace the network it was set
        // on, and before the run, so that it is there from the first step.
        inject(c);
        return Run(c.script, c.size);
    }
};

TEST_F(FaultyNetwork, WithoutFaultsEveryScriptEndsNormally) {
    for (const ScriptCase& c : kCases) {
        EXPECT_EQ(RunCase(c, [](const ScriptCase&) {}), 1) << c.name;
        EXPECT_TRUE(EndsWith(transcript.Entries(), kTail)) << c.name;
    }
}

TEST_F(FaultyNetwork, AdapterNotAvailableAbortsEveryScriptAtItsSessionStart) {
    for (const ScriptCase& c : kCases) {
        // A failing ASSERT_EQ in the lambda leaves only the lambda, so the script still runs and
        // its outcome is checked regardless.
        EXPECT_EQ(
            RunCase(c, [](const ScriptCase&) { ASSERT_EQ(SimSetPortAvailable(PortNum, 0), 1); }), 0)
            << c.name;
        // Acquiring the session is not tried again: the abort follows the first message with no
        // dots between.
        EXPECT_EQ(transcript.Entries(),
                  Shown({{"Aquire a session", "Tressel Net not available"}}) + kErrorAbort)
            << c.name;
        EXPECT_EQ(SessionOpen(), 0) << c.name;
    }
}

// A shorted bus and a hardware fault silence every device; the start-up check tells them apart.
TEST_F(FaultyNetwork, ShortedBusOrHardwareFaultSilencesEveryDevice) {
    // StartupScript is the only script whose transcript depends on which of the two faults is set,
    // so its expected entries are kept with the fault.
    struct Fault {
        const char* name;
        int (*inject)();
        Entries startup;
    };
    // A short is retried up to the attempt limit, while a hardware problem aborts on the first
    // attempt and so has no dots.
    const Fault faults[] = {
        {"shorted", [] { return SimSetBusShorted(1); },
         Shown({kAcquire, {"Verify Tressel", "Tressel shorted"}}) + Dots(kStepAttemptLimit - 1) +
             kErrorAbort},
        {"hardware fault", [] { return SimSetHardwareFault(1); },
         Shown({kAcquire, {"Verify Tressel", "Tressel Net has a hardware problem, abort"}}) +
             kErrorAbort},
    };
    for (const Fault& f : faults) {
        for (const ScriptCase& c : kCases) {
            const int outcome = RunCase(c, [&f](const ScriptCase&) { ASSERT_EQ(f.inject(), 1); });
            const std::string where = std::string(f.name) + " " + c.name;
            // Start-up reports the fault itself. Discovery and the ROM switch take silence as an
            // answer, so they return 1, and the other scripts abort because their select step
            // finds no device.
            if (c.script == StartupScript) {
                EXPECT_EQ(outcome, 0) << where;
                EXPECT_EQ(transcript.Entries(), f.startup) << where;
            } else if (c.script == DiscoveryScript) {
                EXPECT_EQ(outcome, 1) << where;
                EXPECT_EQ(transcript.Entries(), NoTagFound()) << where;
            } else if (c.script == RomSwitchScript) {
                EXPECT_EQ(outcome, 1) << where;
                EXPECT_EQ(transcript.Entries(), RomSwitchOff()) << where;
                EXPECT_EQ(result[0], 0) << where;
            } else {
                EXPECT_EQ(outcome, 0) << where;
                EXPECT_EQ(transcript.Entries(), SelectFails(c.device)) << where;
            }
            // An aborted script shows no release step, so the session is checked directly; the
            // others have shown the release in their tail.
            if (outcome == 0) {
                EXPECT_EQ(SessionOpen(), 0) << where;
            }
        }
    }
}

TEST_F(FaultyNetwork, AbsentDeviceIsNotFound) {
    for (const ScriptCase& c : kCases) {
        if (c.device == nullptr) {
            continue;
        }
        const int outcome =
            RunCase(c, [](const ScriptCase& k) { ASSERT_EQ(SimSetAbsent(k.device, 1), 1); });
        if (c.script == DiscoveryScript) {
            // The other four devices are passed over, then the search ends.
            EXPECT_EQ(outcome, 1);
            // Four devices remain: the first one passed over gives the interim line and the other
            // three give a dot each.
            EXPECT_EQ(transcript.Entries(),
                      Shown({kAcquire}) +
                          Lines({"status: Read tag and next device --> ",
                                 "status: Interum step in tag search complete\n"}) +
                          Dots(3) + Lines({"status: Tag search complete \n"}) + kTail);
            EXPECT_EQ(result[0], 0);
            EXPECT_EQ(result[1], 0);
        } else if (c.script == RomSwitchScript) {
            EXPECT_EQ(outcome, 1);
            EXPECT_EQ(transcript.Entries(), RomSwitchOff());
        } else {
            EXPECT_EQ(outcome, 0) << c.name;
            EXPECT_EQ(transcript.Entries(), SelectFails(c.device)) << c.name;
            EXPECT_EQ(SessionOpen(), 0) << c.name;
        }
    }
}

// Every answer byte of the device corrupted: its answers fail their CRC or echo check. The
// device is still found, so each script fails at its first step that reads an answer.
TEST_F(FaultyNetwork, NoisyDeviceFailsItsChecks) {
    struct Expected {
        const char* name;
        Entries tail;
    };
    // Builds the end of a transcript whose failing step is tried to the limit: step line, message,
    // a dot for each further attempt, then the abort.
    auto retried = [](const char* step, const char* message) {
        return Lines({std::string("status: ") + step + " --> ",
                      std::string("status: ") + message + "\n"}) +
               Dots(kStepAttemptLimit - 1) + kErrorAbort;
    };
    // The temperature read has no dots because it is not retried. StartupScript, DiscoveryScript
    // and RomSwitchScript have no entry here.
    const Expected expected[] = {
        {"TemperatureScript", Lines({"status: Read the temperature --> ",
                                     "status: Error, could not read temperature\n"}) +
                                  kErrorAbort},
        {"SwitchBranchScript", retried("Set the branch SWCH state", "Error, setting branch state")},
        {"CouplerBranchScript",
         retried("Set the branch CPLR state", "Error, setting branch state")},
        {"SwitchLevelScript", retried("Set the switch state", "Error, setting branch state")},
        {"CouplerLevelScript", retried("Set the switch state", "Error, setting branch state")},
        {"SwitchActivityScript", retried("Read the activity state", "Error, reading switch info")},
        {"CouplerActivityScript", retried("Read the activity state", "Error, reading switch info")},
        {"VelocityScript", retried("Read a counter", "Error, reading counter value")},
        {"CountScript", retried("Read a counter", "Error, reading counter value")},
    };
    for (const Expected& e : expected) {
        const CatalogueEntry* entry = FindCatalogueScript(e.name);
        ASSERT_NE(entry, nullptr) << e.name;
        // The catalogue name leads to a script pointer, and that pointer finds the row of kCases
        // with the device and variables for the run.
        const ScriptCase* c = nullptr;
        for (const ScriptCase& k : kCases) {
            if (k.script == entry->script) {
                c = &k;
            }
        }
        ASSERT_NE(c, nullptr) << e.name;
        EXPECT_EQ(
            RunCase(*c, [](const ScriptCase& k) { ASSERT_EQ(SimSetNoise(k.device, 1.0), 1); }), 0)
            << e.name;
        const Entries& entries = transcript.Entries();
        EXPECT_TRUE(EndsWith(entries, e.tail)) << e.name << ": ends with " << entries.back();
        EXPECT_EQ(SessionOpen(), 0) << e.name;
        if (c->size == kBranchResultSize) {
            EXPECT_EQ(Word(result, 0), 0u) << e.name << ": a failed set is recorded as 0";
        }
    }
}

} // namespace
