// tressel-tag check: a table of small tags, with and without a network, one finding each; a clean
// tag; and what it does with files it cannot read.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tagsource/tag_compiler.h"
#include "tests/support/child_process.h"

namespace {

// Runs the built tressel-tag on small tag images and checks its exit status and its two output
// streams. Tag source text goes through the project's own compiler, the image is written to a
// scratch folder, and the tool reads it from there, in some cases with a network file to check the
// ROMs against. The tests pin three outcomes: status 0 with "no findings", status 1 with a finding
// on standard output, and status 2 with a message on standard error alone.
const std::string kTool = TRESSEL_TAG_PATH;

// A thermometer on the main bus, a switch, and a coupler with a thermometer on its main branch.
const char kNetwork[] = R"(
[[device]]
rom = "D6000000004711A2"
kind = "temperature"

[[device]]
rom = "CF00000000C419A3"
kind = "switch"

[[device]]
rom = "30000000003A07A4"
kind = "coupler"

[[device]]
rom = "AE000000000D52A2"
kind = "temperature"
parent = "30000000003A07A4"
branch = "main"
)";

// Compiles tag source to the bytes of an image file. A failed compile is reported with
// EXPECT_TRUE, since gtest's ASSERT macros cannot be used in a function that returns a value. The
// test therefore carries on with whatever image came back, and later failures in it may only
// follow from this one.
std::vector<unsigned char> Build(const std::string& source) {
    const tagsource::CompiledTag tag = tagsource::CompileTagSource(source);
    EXPECT_TRUE(tag.ok) << source;
    return {tag.image.begin(), tag.image.end()};
}

// Wraps settings in a TsSensor group. The settings must end with a newline of their own, or the
// closing brace would land on the last setting's line.
std::string Sensor(const std::string& settings) {
    return "    TsSensor {\n" + settings + "    }\n";
}

// One row of the table: a tag body, whether the tool is given kNetwork, and the finding expected
// for it.
struct CheckCase {
    const char* what;
    std::string body; // inside ParseData
    bool withNetwork;
    const char* finding; // the one line printed, from its start
};

// The byte numbers in the findings depend on the layout of each body. A sensor that comes first is
// at byte 2, its first setting at byte 4, and a setting following AccessMethod at byte 8. Adding
// or reordering settings in a body therefore means working out its expected offset again.
TEST(TresselTagCheck, FindsOneThingPerTag) {
    const std::vector<CheckCase> cases = {
        {"variable missing for the access method", Sensor("AccessMethod 1\n"), false,
         "byte 2 TsSensor[1]: AccessMethod 1 (temperature) needs TsNetAddress"},
        {"unknown access method", Sensor("AccessMethod 2\nTsNetAddress D6000000004711A2\n"), false,
         "byte 4 TsSensor[1]/AccessMethod: AccessMethod 2 is not one the program knows"},
        {"sensor without access method", Sensor("Description \"x\"\n"), false,
         "byte 2 TsSensor[1]: TsSensor has no AccessMethod"},
        {"settings after their group",
         Sensor("AccessMethod 1\nTsNetAddress D6000000004711A2\n") + "ChannelMask 3\n", false,
         "byte 20 ChannelMask: ChannelMask is never read: no group reads it before the tag ends"},
        {"branch without its settings before it", "TsBranch {\n}\n", false,
         "byte 2 TsBranch[1]: TsBranch starts without TsNetAddress, ChannelState, ChannelMask, "
         "AccessMethod"},
        {"cluster settings inside their cluster", "TsCluster {\n}\n", false,
         "byte 2 TsCluster[1]: TsCluster starts without ClusterNum, ClusterRev"},
        {"ROM not on the network", Sensor("AccessMethod 1\nTsNetAddress 11000000000022A2\n"), true,
         "byte 8 TsSensor[1]/TsNetAddress: ROM 11000000000022A2 is not on the network"},
        {"ROM of a list not on the network",
         Sensor("AccessMethod 0\nInitState rom:11000000000022A2\n"), true,
         "byte 8 TsSensor[1]/InitState: ROM 11000000000022A2 of the list is not on the network"},
        {"temperature method on a switch",
         Sensor("AccessMethod 1\nTsNetAddress CF00000000C419A3\n"), true,
         "byte 8 TsSensor[1]/TsNetAddress: AccessMethod 1 (temperature) needs a temperature "
         "device, but CF00000000C419A3 is a dual-channel switch"},
        {"branch method on a thermometer",
         "TsNetAddress D6000000004711A2\nAccessMethod 8\nChannelMask 3\nChannelState 1\n"
         "TsBranch {\n}\n",
         true,
         "byte 2 TsNetAddress: AccessMethod 8 (branch through a coupler) needs a branch "
         "coupler, but D6000000004711A2 is a temperature device"},
        {"device behind a branch never switched on",
         Sensor("AccessMethod 1\nTsNetAddress AE000000000D52A2\n"), true,
         "byte 8 TsSensor[1]/TsNetAddress: AE000000000D52A2 is behind the main branch of branch "
         "coupler 30000000003A07A4, which the tag has not switched on here"},
        {"device behind the other branch",
         "TsNetAddress 30000000003A07A4\nAccessMethod 8\nChannelMask 3\nChannelState 2\n"
         "TsBranch {\n" +
             Sensor("AccessMethod 1\nTsNetAddress AE000000000D52A2\n") + "}\n",
         true,
         "byte 33 TsBranch[1]/TsSensor[1]/TsNetAddress: AE000000000D52A2 is behind the main "
         "branch"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        // The ParseData wrapper is added here, so a body holds only what stands inside it.
        const std::string tag = dir.WriteBytes("TAGD.0", Build("ParseData {\n" + c.body + "}\n"));
        std::vector<std::string> args = {"check", tag};
        if (c.withNetwork) {
            args.push_back("--network");
            // The end minus one leaves off the zero byte that closes the string literal, which
            // would otherwise be written as the last byte of the TOML file.
            args.push_back(
                dir.WriteBytes("net.toml", {std::begin(kNetwork), std::end(kNetwork) - 1}));
        }
        const Finished run = RunChild(kTool, args);
        EXPECT_EQ(run.status, 1) << run.err;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: 0 when the output begins with the finding, npos otherwise. A row may thus give
        // just the beginning of a long line.
        EXPECT_EQ(run.out.rfind(c.finding, 0), 0u) << run.out;
        // A single newline means a single finding, so a body that sets off a second one fails here
        // even if its first line is right.
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    }
}

TEST(TresselTagCheck, ABranchSwitchedOnReachesItsDevicesCleanly) {
    ScratchFolder dir;
    // Settings come before the group that uses them: the cluster's number and revision before
    // TsCluster, and the coupler's address, method, mask and state before TsBranch. ChannelState 1
    // switches on the main branch, where the network puts AE000000000D52A2. With state 2 the same
    // device is reported as out of reach in the table above.
    const std::string tag = dir.WriteBytes(
        "TAGD.0",
        Build("ParseData {\n"
              "    ClusterNum 01\n    ClusterRev 1\n"
              "    TsCluster {\n" +
              Sensor("Description \"Room\"\nAccessMethod 1\n"
                     "TsNetAddress D6000000004711A2\n") +
              "        Description \"Freezer branch\"\n"
              "        TsNetAddress 30000000003A07A4\n        AccessMethod 8\n"
              "        ChannelMask 3\n        ChannelState 1\n"
              "        TsBranch {\n" +
              Sensor("AccessMethod 1\nTsNetAddress AE000000000D52A2\n") + "        }\n    }\n}\n"));
    const std::string network =
        dir.WriteBytes("net.toml", {std::begin(kNetwork), std::end(kNetwork) - 1});
    const Finished run = RunChild(kTool, {"check", tag, "--network", network});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "no findings\n");
}

// The 1/16-degree thermometer is read by the temperature access method as the tag is.
TEST(TresselTagCheck, EitherThermometerKindServesTheTemperatureMethod) {
    ScratchFolder dir;
    const std::string tag = dir.WriteBytes(
        "TAGD.0", Build("ParseData {\n    ClusterNum 01\n    ClusterRev 1\n"
                        "    TsCluster {\n" +
                        Sensor("AccessMethod 1\nTsNetAddress D6000000004711A8\n") + "    }\n}\n"));
    // The network holds just this device. Its text is a std::string, whose end iterator already
    // excludes the terminating zero, so nothing is cut off as it is for kNetwork.
    const std::string fine = "[[device]]\nrom = \"D6000000004711A8\"\nkind = \"temperature16\"\n";
    const std::string network = dir.WriteBytes("net.toml", {fine.begin(), fine.end()});
    const Finished run = RunChild(kTool, {"check", tag, "--network", network});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "no findings\n");
}

TEST(TresselTagCheck, UnreadableInputIsStatus2) {
    ScratchFolder dir;
    // This tag compiles and can be read, so in the rows that pass it along with a network file,
    // the status comes from the network file.
    const std::string tag = dir.WriteBytes("TAGD.0", Build("ParseData {\n}\n"));
    const std::vector<std::vector<std::string>> cases = {
        {"check"},
        {"check", dir.Path() + "/missing"},
        {"check", dir.WriteBytes("zeros", {0x00, 0x00, 0x00})},
        {"check", tag, "--network", dir.Path() + "/missing.toml"},
        {"check", tag, "--network", dir.WriteBytes("bad.toml", {'[', '[', 'x'})},
    };
    for (const auto& args : cases) {
        const Finished run = RunChild(kTool, args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_EQ(run.out, "");
        // The complaint must be on standard error while standard output stays empty, so a caller
        // collecting findings never takes an error message for one.
        EXPECT_NE(run.err, "");
    }
}

} // namespace
