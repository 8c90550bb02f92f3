// Thermometers converted together read what each converting on its own reads: the same RESULT
// and abort lines in the same order, also for a thermometer that is gone and for one slower than
// the program's wait (it shows its power-on value either way). The mode comes from the [scan]
// table of the configuration file.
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

struct LastThermometer {
    const char* what;
    const char* setting; // added to the last thermometer of the network
    const char* lastLine;
};

TEST(ConvertTogether, ReadsWhatEachThermometerConvertingOnItsOwnReads) {
    const LastThermometer cases[] = {
        {"all there", "", "RESULT: (temperature)  12.5 Celcius"},
        {"the last one gone", "absent = true\n", "Aborting script"},
        {"the last one slower than the wait", "conversion_ms = 750\n",
         "RESULT: (temperature)  85.0 Celcius"},
    };
    for (const LastThermometer& c : cases) {
        ScratchFolder dir;
        ThermometerNetwork shape;
        shape.thermometers = 6;
        shape.halfBehindCoupler = true;
        const std::string text = ThermometerNetworkText(shape);
        ASSERT_FALSE(text.empty());
        ProgramSetup setup;
        setup.network = dir.Write("network.toml", text + c.setting);
        setup.passes = 2;
        const ProgramRun each = RunProgram(TRESSEL_SENSOR_PATH, setup);

        std::filesystem::create_directories(dir.File("config/tressel"));
        ASSERT_FALSE(
            dir.Write("config/tressel/tressel.toml", "[scan]\nconvert = \"together\"\n").empty());
        setup.environment = {"XDG_CONFIG_HOME=" + dir.File("config")};
        const ProgramRun together = RunProgram(TRESSEL_SENSOR_PATH, setup);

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

} // namespace
