// `tressel-bus read` and `search --all` on networks written by the tests, and on the demo.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The cases run the tool as a child process on one of two networks written here or on the demo
// network, and compare what it prints. The fixture's Run hands over the network through this
// process's own environment, which the child inherits. A successful run must print exactly the
// expected text and leave stderr empty; a failed `read` must leave stdout empty and give its
// reason on stderr. The `--via` arguments lead from the main bus outward, and `search --all`
// prints paths in that same form.
const std::string kTool = TRESSEL_BUS_PATH;

constexpr const char* kOwnSupply = "10000000000001A2";  // 21.5, on the main bus
constexpr const char* kBusPowered = "10000000000002A2"; // 30.25, converts only at the level
constexpr const char* kCoupler = "20000000000003A4";
constexpr const char* kBehindAux = "10000000000004A2"; // -10.5, behind the coupler's aux
constexpr const char* kSwitch = "30000000000005A3";    // behind the coupler's main branch
constexpr const char* kCounter = "40000000000006A5";   // behind the switch's channel 1
constexpr const char* kAbsent = "10000000000007A2";
constexpr const char* kMemory = "50000000000008A1";

// The ROMs are written out again here and must stay equal to the constants above. The longest path
// is coupler main, then switch channel 1, then the counter. The `absent` device is in the file but
// does not answer, and the memory device answers but has no value that `read` can print.
const char* const kNetwork = R"(
[[device]]
rom = "10000000000001A2"
kind = "temperature"
celsius = 21.5
external_supply = true

[[device]]
rom = "10000000000002A2"
kind = "temperature"
celsius = 30.25

[[device]]
rom = "20000000000003A4"
kind = "coupler"

[[device]]
rom = "10000000000004A2"
kind = "temperature"
parent = "20000000000003A4"
branch = "aux"
celsius = -10.5

[[device]]
rom = "30000000000005A3"
kind = "switch"
parent = "20000000000003A4"
branch = "main"
input0 = 0
input1 = 1

[[device]]
rom = "40000000000006A5"
kind = "counter"
parent = "30000000000005A3"
channel = 1
pages = 4
start = [7, 8, 1234, 9]

[[device]]
rom = "10000000000007A2"
kind = "temperature"
absent = true

[[device]]
rom = "50000000000008A1"
kind = "memory"
)";

// Serves both as the value of a `--via` argument and as a piece of the path that `search --all`
// prints. For a switch, the branch is the channel number: Via(kSwitch, "1") gives
// "30000000000005A3:1".
std::string Via(const char* rom, const char* branch) {
    return std::string(rom) + ":" + branch;
}

class TresselBusRead : public ::testing::Test {
  protected:
    // `args` starts with the subcommand, `read` or `search`. A null `network` selects the demo.
    Finished Run(const char* network, const std::vector<std::string>& args) {
        if (network != nullptr) {
            // The two pointers are the start and end of a range, so the file gets the text without
            // its closing zero byte.
            const std::string path =
                dir_.WriteBytes("network.toml", {network, network + std::strlen(network)});
            setenv("ZOLT_NETWORK", path.c_str(), 1);
        } else {
            // The variables stay set in this process from one call to the next, so a network left
            // by an earlier call has to be taken out, or the tool would read that one instead of
            // the demo.
            unsetenv("ZOLT_NETWORK"); // the built-in demo network
        }
        setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
        unsetenv("ZOLT_PORT");
        // This form of RunChild leaves the rest of the setup at its defaults, which include
        // inheriting the environment; that is how the settings made above reach the tool.
        return RunChild(kTool, args);
    }

    ScratchFolder dir_;
};

TEST_F(TresselBusRead, PrintsTheValueOnOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string value;
    };
    // The conversions start from 21.5 C: 21.5 * 1.8 + 32 = 70.7 F and 21.5 + 273.15 = 294.65 K.
    // Counter pages are numbered from 0, so page 2 of start = [7, 8, 1234, 9] is 1234, and without
    // `--page` the tool reads page 0, which holds 7.
    const std::vector<Case> cases = {
        {{kOwnSupply}, "21.5"},
        {{kOwnSupply, "--unit", "F"}, "70.7"},
        {{kOwnSupply, "--unit", "K"}, "294.65"},
        // Converts only while the bus is held at conversion level; else it would read 85.
        {{kBusPowered}, "30.25"},
        {{kBehindAux, "--via", Via(kCoupler, "aux")}, "-10.5"},
        // Channel levels 0 and 1, as the switch senses them.
        {{kSwitch, "--via", Via(kCoupler, "main")}, "0 1"},
        // Two branches, from the main bus outward.
        {{kCounter, "--via", Via(kCoupler, "main"), "--via", Via(kSwitch, "1"), "--page", "2"},
         "1234"},
        {{kCounter, "--via", Via(kCoupler, "main"), "--via", Via(kSwitch, "1")}, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        std::vector<std::string> args = {"read"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Finished run = Run(kNetwork, args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.value + "\n");
        // A value with a warning beside it would fail here too.
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(TresselBusRead, JsonHoldsTheWholeReading) {
    // `--unit` changes only `value` and `unit`: -10.5 * 1.8 + 32 = 13.1, while `celsius` stays at
    // -10.5.
    const Finished temperature =
        Run(kNetwork, {"read", kBehindAux, "--via", Via(kCoupler, "aux"), "--unit", "F", "--json"});
    EXPECT_EQ(temperature.status, 0) << temperature.err;
    // Compared as text, not parsed, so the order of the fields, the spacing and the way numbers
    // are written are all fixed; a new field breaks this test.
    EXPECT_EQ(temperature.out,
              "{\"rom\":\"10000000000004A2\",\"path\":[\"20000000000003A4:aux\"],"
              "\"kind\":\"temperature\",\"value\":13.1,\"unit\":\"F\",\"celsius\":-10.5}\n");

    // The two levels repeat input0 = 0 and input1 = 1 of the network.
    const Finished sw = Run(kNetwork, {"read", kSwitch, "--via", Via(kCoupler, "main"), "--json"});
    EXPECT_EQ(sw.status, 0) << sw.err;
    EXPECT_EQ(sw.out, "{\"rom\":\"30000000000005A3\",\"path\":[\"20000000000003A4:main\"],"
                      "\"kind\":\"switch\",\"info\":\"4B\",\"outputs_on\":[false,false],"
                      "\"levels\":[0,1],\"activity\":[0,0],\"two_channels\":true,"
                      "\"external_supply\":false}\n");
}

// 1/16-degree thermometers: 12 bits bus-powered, 9 bits on their own supply; each value is
// written to its resolution.
const char* const kFineNetwork = R"(
[[device]]
rom = "10000000000001A8"
kind = "temperature16"
celsius = -10.0625

[[device]]
rom = "10000000000002A8"
kind = "temperature16"
resolution = 9
celsius = 21.8125
external_supply = true
)";

TEST_F(TresselBusRead, TheSixteenthDegreeThermometerAtItsResolution) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // At 9 bits a step is half a degree, so 21.8125 is cut down to 21.5 (43 whole steps of
    // 43.625). The Fahrenheit value comes from that reading: 21.5 gives 70.7, where the uncut
    // temperature would give 71.2625. At 12 bits -10.0625 is exactly -161 sixteenths and loses
    // nothing. The first device names no resolution and is reported with 12 bits.
    const std::vector<Case> cases = {
        {{"10000000000001A8"}, "-10.0625\n"},
        {{"10000000000002A8"}, "21.5\n"},
        {{"10000000000001A8", "--json"},
         "{\"rom\":\"10000000000001A8\",\"path\":[],\"kind\":\"temperature16\","
         "\"value\":-10.0625,\"unit\":\"C\",\"celsius\":-10.0625,\"resolution_bits\":12}\n"},
        {{"10000000000002A8", "--json", "--unit", "F"},
         "{\"rom\":\"10000000000002A8\",\"path\":[],\"kind\":\"temperature16\","
         "\"value\":70.7,\"unit\":\"F\",\"celsius\":21.5,\"resolution_bits\":9}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        std::vector<std::string> args = {"read"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Finished run = Run(kFineNetwork, args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(TresselBusRead, SaysWhyWhenTheDeviceDoesNotAnswer) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Each text is only a fragment of the message, enough to tell one reason from another. A
    // `--via` device that is silent and one that answers but is no coupler give different reasons.
    // Page 9 fails because the counter has 4 pages, though its path is right.
    const std::vector<Case> cases = {
        {{kAbsent}, "device 10000000000007A2 does not answer"},
        // Behind a branch that is off: the hint names the way to find its path.
        {{kBehindAux}, "search --all"},
        // The wrong branch of the right coupler.
        {{kBehindAux, "--via", Via(kCoupler, "main")}, "behind 20000000000003A4:main"},
        {{kBehindAux, "--via", Via(kAbsent, "aux")}, "coupler 10000000000007A2 does not answer"},
        {{kBehindAux, "--via", Via(kOwnSupply, "aux")},
         "10000000000001A2 does not answer as a coupler"},
        {{kCounter, "--via", Via(kCoupler, "main"), "--via", Via(kSwitch, "1"), "--page", "9"},
         "page 9"},
        {{kMemory}, "not as a temperature device, switch, coupler or counter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> args = {"read"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Finished run = Run(kNetwork, args);
        // Nothing on stdout, so a caller that captures the value cannot take an error message for
        // a reading.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

TEST_F(TresselBusRead, SearchAllListsTheDemoWithThePathsBehindEveryBranch) {
    const Finished run = Run(nullptr, {"search", "--all"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole listing is compared, so its order counts: the devices behind a coupler or switch
    // follow it directly, main before aux, ahead of the next device on the main bus. Devices on
    // the main bus itself stand without a path.
    EXPECT_EQ(run.out, "30000000003A07A4\n"
                       "AE000000000D52A2 30000000003A07A4:main\n"
                       "D400000000816EA2 30000000003A07A4:aux\n"
                       "AF000000009B24A2\n"
                       "D6000000004711A2\n"
                       "E2000000005E3CA1\n"
                       "7C000000002F48A3\n"
                       "CF00000000C419A3\n"
                       "68000000007033A5 CF00000000C419A3:0\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(TresselBusRead, SearchAllFollowsNestedBranches) {
    const Finished run = Run(kNetwork, {"search", "--all"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string out = run.out;
    // Lines are looked for one by one, so this test leaves their order open. The newline at the
    // end of each makes sure that the path stops there.
    EXPECT_NE(out.find(std::string(kSwitch) + " " + Via(kCoupler, "main") + "\n"),
              std::string::npos)
        << out;
    // Two branches deep: the search has to switch on the coupler's main branch and then the
    // switch's channel 1 to reach the counter, and it prints them in that order.
    EXPECT_NE(out.find(std::string(kCounter) + " " + Via(kCoupler, "main") + " " +
                       Via(kSwitch, "1") + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(std::string(kBehindAux) + " " + Via(kCoupler, "aux") + "\n"),
              std::string::npos)
        << out;
    // Being in the network file is not enough: a device that does not answer must not be listed.
    EXPECT_EQ(out.find(kAbsent), std::string::npos) << out;
}

} // namespace
