// The README's walk-through, step by step: a two-thermometer network in TOML, its tag written as
// a tag source, built and checked with tressel-tag, put beside the program as TAGD.0, and watched
// in tressel-sensor. The files are the ones the README shows (examples/two-thermometers).
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_run.h"
#include "tests/support/child_process.h"

namespace {

const std::string kExample = TRESSEL_WALK_THROUGH_DIR;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(WalkThrough, TwoThermometersFromTomlAndTagSourceToTheirReadings) {
    ScratchFolder dir;
    const std::string tag = dir.Path() + "/TAGD.0";

    const Finished built =
        RunChild(TRESSEL_TAG_PATH, {"build", kExample + "/home.tagsrc", "-o", tag});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.err, "");

    const Finished checked =
        RunChild(TRESSEL_TAG_PATH, {"check", tag, "--network", kExample + "/home.toml"});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    EXPECT_EQ(checked.out, "no findings\n");

    ProgramSetup setup;
    setup.network = kExample + "/home.toml";
    setup.localFiles = {{"TAGD.0", ReadFile(tag)}};
    setup.passes = 2;
    const ProgramRun run = RunProgram(TRESSEL_SENSOR_PATH, setup);
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* line :
         {"tag0 2       Description:  Living room\n",
          "tag0 2       RESULT: (temperature)  20.5 Celcius,   68.9 Fahrenhiet\n",
          "tag0 2       Description:  Cellar\n",
          "tag0 2       RESULT: (temperature)  11.0 Celcius,   51.8 Fahrenhiet\n"}) {
        EXPECT_NE(run.transcript.find(line), std::string::npos) << line << run.transcript;
    }
}

} // namespace
