// The real program, run pass after pass on described networks, against golden transcripts of what
// its windows show. Each scenario is a folder of scenarios/: its network.toml (none: the driver's
// built-in demo network), local tag files as TAGD.N.hex, and transcript.golden.
#include "tests/e2e/golden_file.h"
#include "tests/e2e/hex_image.h"
#include "tests/e2e/program_run.h"
#include "tests/e2e/transcript_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Scenario {
    const char* name; // its folder
    bool ownNetwork;  // false: the built-in demo network
    int passes;
    int exitCode;
};

// As few passes as show each behaviour.
const Scenario kScenarios[] = {
    // Every handler and report of the demo cluster; the second pass knows the cluster's id.
    {"demo", false, 2, 0},
    // Read in pass 1, the sensor is gone in passes 2 and 3: aborts, and the hall goes on.
    {"vanished_sensor", true, 3, 0},
    // The start-up check fails: box, local tag loaded, program ends before the first pass, and
    // says so with exit status 1.
    {"shorted_bus", true, 2, 1},
    // The coupler answers in pass 1 and is gone in pass 2: the branch lines without results.
    {"branch_device_gone", true, 2, 0},
    // Revision 1 in passes 1 and 2, revision 2 from pass 2 on, revision 1 not walked in pass 3.
    {"two_revisions", true, 3, 0},
};

// gtest names a failing case by this.
void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

std::string ScenarioFolder(const Scenario& scenario) {
    return std::string(TRESSEL_E2E_SCENARIOS) + "/" + scenario.name;
}

// Every TAGD.N.hex of the folder as the local file TAGD.N; false on a file that does not read.
bool LocalTagFiles(const std::string& folder, std::vector<LocalFile>* files, std::string* error) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("TAGD.", 0) == 0 && entry.path().extension() == ".hex") {
            paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());
    for (const std::filesystem::path& path : paths) {
        std::string text;
        LocalFile file;
        file.name = path.stem().string();
        if (!ReadTextFile(path.string(), &text) || !ParseCommentedHex(text, &file.bytes, error)) {
            *error = path.string() + ": " + (error->empty() ? "cannot be read" : *error);
            return false;
        }
        files->push_back(std::move(file));
    }
    return true;
}

class ScenarioTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(ScenarioTest, ShowsWhatItsGoldenTranscriptHolds) {
    const Scenario& scenario = GetParam();
    const std::string folder = ScenarioFolder(scenario);
    ProgramSetup setup;
    setup.passes = scenario.passes;
    if (scenario.ownNetwork) {
        setup.network = folder + "/network.toml";
    }
    std::string error;
    ASSERT_TRUE(LocalTagFiles(folder, &setup.localFiles, &error)) << error;

    const ProgramRun run = RunProgram(TRESSEL_SENSOR_PATH, setup);
    ASSERT_TRUE(run.started) << "no scratch folder or no child process";
    ASSERT_FALSE(run.timedOut) << "the program did not end; stderr:\n" << run.err;
    EXPECT_EQ(run.status, scenario.exitCode) << "stderr:\n" << run.err;
    ASSERT_FALSE(run.transcript.empty()) << "no transcript; stderr:\n" << run.err;

    // The same run in another time zone and locale shows exactly the same, status texts too.
    ProgramSetup elsewhere = setup;
    elsewhere.environment = {"TZ=NZST-12NZDT", "LC_ALL=C.UTF-8", "LANG=C.UTF-8"};
    const ProgramRun again = RunProgram(TRESSEL_SENSOR_PATH, elsewhere);
    ASSERT_FALSE(again.timedOut) << "the second run did not end; stderr:\n" << again.err;
    EXPECT_EQ(again.status, run.status) << "stderr:\n" << again.err;
    const std::string rerun = DescribeDifference(run.transcript, again.transcript);
    EXPECT_TRUE(rerun.empty()) << "two runs differ (the first expected, the second got): " << rerun;

    const std::string golden = folder + "/transcript.golden";
    const std::string shown = WindowTextView(run.transcript);
    if (UpdatingGoldens()) {
        ASSERT_TRUE(WriteTextFile(golden, shown)) << "cannot write " << golden;
        GTEST_SKIP() << "rewrote " << golden << ": read it before checking it in";
    }
    std::string expected;
    ASSERT_TRUE(ReadTextFile(golden, &expected))
        << "no golden " << golden << " (TRESSEL_UPDATE_GOLDENS=1 writes it)";
    const std::string difference = DescribeDifference(expected, shown);
    EXPECT_TRUE(difference.empty())
        << golden << " (expected) against what the program showed: " << difference;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
