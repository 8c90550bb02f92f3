// Thermometers converted together read what each converting on its own reads: the same RESULT
// and abort lines in the same order, also for a thermometer that is gone and for one slower than
// the delay steps (it reads its temperature either way, never its power-on value), and for one
// whose every answer is corrupted. The mode comes from the [scan] table of the configuration file.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/thermometer_network.h"

namespace {

// The lines that carry a reading or its failure, with their window and level.
std::vector<std::string> ReadingLines(const std::string& transcript) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < transcript.size()) {
        std::size_t end = transcript.find('\n', start);
        if (end == std::string::npos) {
            end = transcript.size();
        }
        const std::string line = transcript.substr(start, end - start);
        if (line.find("RESULT:") != std::string::npos ||
            line.find("Aborting") != std::string::npos) {
            lines.push_back(line);
        }
        start = end + 1;
    }
    return lines;
}

// The two runs of one network: converting each on its own (the default) and together.
struct BothRuns {
    ProgramRun each;
    ProgramRun together;
};

BothRuns RunBothWays(ScratchFolder& dir, const std::string& network, int passes) {
    ProgramSetup setup;
    setup.network = dir.Write("network.toml", network);
    setup.passes = passes;
    BothRuns runs;
    runs.each = RunProgram(TRESSEL_SENSOR_PATH, setup);
    std::filesystem::create_directories(dir.File("config/tressel"));
    EXPECT_FALSE(
        dir.Write("config/tressel/tressel.toml", "[scan]\nconvert = \"together\"\n").empty());
    setup.environment = {"XDG_CONFIG_HOME=" + dir.File("config")};
    runs.together = RunProgram(TRESSEL_SENSOR_PATH, setup);
    return runs;
}

std::size_t CountContaining(const std::vector<std::string>& lines, const std::string& part) {
    std::size_t count = 0;
    for (const std::string& line : lines) {
        count += line.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

struct LastThermometer {
    const char* what;
    const char* setting; // added to the last thermometer of the network
    const char* lastLine;
};

TEST(ConvertTogether, ReadsWhatEachThermometerConvertingOnItsOwnReads) {
    const LastThermometer cases[] = {
        {"all there", "", "RESULT: (temperature)  12.5 Celcius"},
        {"the last one gone", "absent = true\n", "Aborting script"},
        {"the last one answering noise", "noise = 1.0\n", "Aborting script"},
        {"the last one slower than the delay steps", "conversion_ms = 750\n",
         "RESULT: (temperature)  12.5 Celcius"},
    };
    for (const LastThermometer& c : cases) {
        ScratchFolder dir;
        ThermometerNetwork shape;
        shape.thermometers = 6;
        shape.halfBehindCoupler = true;
        const std::string text = ThermometerNetworkText(shape);
        ASSERT_FALSE(text.empty());
        const BothRuns runs = RunBothWays(dir, text + c.setting, 2);
        const ProgramRun& each = runs.each;
        const ProgramRun& together = runs.together;

        for (const ProgramRun* run : {&each, &together}) {
            ASSERT_TRUE(run->started) << c.what;
            ASSERT_FALSE(run->timedOut) << c.what;
            EXPECT_EQ(run->status, 0) << c.what << run->err;
        }
        const std::vector<std::string> expected = ReadingLines(each.transcript);
        // Per pass: three thermometers, the branch switched on, three more, the branch off.
        ASSERT_EQ(expected.size(), 16u) << c.what << each.transcript;
        const std::string& last = expected[expected.size() - 2];
        EXPECT_NE(last.find(c.lastLine), std::string::npos) << c.what << ": " << last;
        EXPECT_EQ(ReadingLines(together.transcript), expected) << c.what;
    }
}

// The networks the scan-speed figures are measured on: there the discovery searches only the
// memory devices' family and each reading confirms its thermometer by the CRC; the readings are
// those of every thermometer converting on its own, pass after pass as the tags are found.
TEST(ConvertTogether, ReadsWhatEachReadsOnTheMeasuredNetworks) {
    constexpr int kPerTag = 40; // thermometers a tag in the generated networks
    struct Measured {
        ThermometerNetwork shape;
        std::size_t readings; // temperature readings over all passes
    };
    // One tag is found a pass, in search order: for 50 the second tag's memory device comes
    // first (thermometers 40 to 49), so 10, then 50 and 50; for 200 five tags of 40.
    const Measured networks[] = {
        {{50, false}, 10 + 50 + 50},
        {{200, false}, 40 + 80 + 120 + 160 + 200 + 200},
        {{50, true}, 10 + 50 + 50},
    };
    for (const Measured& network : networks) {
        const ThermometerNetwork& shape = network.shape;
        const std::string what = std::to_string(shape.thermometers) +
                                 (shape.halfBehindCoupler ? " half behind a coupler" : "");
        // The last pass reads every tag.
        const int passes = (shape.thermometers + kPerTag - 1) / kPerTag + 1;
        ScratchFolder dir;
        const std::string text = ThermometerNetworkText(shape);
        ASSERT_FALSE(text.empty()) << what;
        const BothRuns runs = RunBothWays(dir, text, passes);
        for (const ProgramRun* run : {&runs.each, &runs.together}) {
            ASSERT_TRUE(run->started) << what;
            ASSERT_FALSE(run->timedOut) << what;
            EXPECT_EQ(run->status, 0) << what << run->err;
        }
        const std::vector<std::string> expected = ReadingLines(runs.each.transcript);
        EXPECT_EQ(CountContaining(expected, "RESULT: (temperature)"), network.readings) << what;
        EXPECT_EQ(CountContaining(expected, "Aborting"), 0u) << what;
        EXPECT_EQ(ReadingLines(runs.together.transcript), expected) << what;
    }
}

} // namespace
