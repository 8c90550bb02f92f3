// The demo network's own tag walked over the demo network with pausing, as the scan cycle walks
// it: every sensor, branch and actuator gives the RESULT line of its kind.
#include "cluster_fixture.h"

#include "platform/zolt/sim/sim_control.h"

#include <fstream>
#include <iterator>

namespace {

using Lines = std::vector<std::string>;

class DemoWalk : public ClusterTest {
  protected:
    void SetUp() override {
        ClusterTest::SetUp();
        ASSERT_EQ(SimLoadDemoNetwork(), 1);
        std::ifstream file(TRESSEL_BUILT_DEMO_DIR "/plant_room.tagd", std::ios::binary);
        ASSERT_TRUE(file) << "the demo tag is missing";
        const Bytes image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        tag = MakeTagFromImage(image);
    }

    TagRecord tag;
};

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

const std::string kAtCluster(6, ' ');
const std::string kInBranch(9, ' ');
const std::string kBranchSet = kAtCluster + "RESULT: (set branch) 1";

// The RESULT lines of one pass in tag order, each given by how it starts.
const Lines kExpectedResults = {
    kAtCluster + "RESULT: (temperature)  21.5 Celcius,   70.7 Fahrenhiet", // Office
    kAtCluster + "RESULT: (temperature)   8.0 Celcius,",                   // Outdoor, at 0:00
    kAtCluster + "RESULT: (ordered 'on' list) (0) D6000000004711A2(2) E2000000005E3CA1"
                 "(4) AF000000009B24A2", // Devices answering
    kBranchSet,                          // Freezer branch on
    kInBranch + "RESULT: (temperature) -18.",
    kBranchSet, // Freezer branch off
    kBranchSet, // Boiler branch on
    kInBranch + "RESULT: (temperature)  48.",
    kBranchSet, // Boiler branch off
    kBranchSet, // Pump branch on
    // 600 rpm, read as 20 or 21 whole counts in the 513 ms the bus puts between the two
    // readings, as the pass's timing falls (600.0 before the bus took time).
    kInBranch + "RESULT: (velocity) ", kInBranch + "RESULT: (count) ",
    kBranchSet, // Pump branch off
    kAtCluster + "RESULT: (activity) Channel(0)-",
    kAtCluster + "RESULT: (level) Channel(0)-HIGH Channel(1)-HIGH ",
    kAtCluster + "RESULT: (level) Channel(0)-LOW Channel(1)-HIGH ",
    kAtCluster + "RESULT: (activity) Channel(0)-NO Channel(1)-YES ",
    kAtCluster + "RESULT: (Actuators not yet supported)", // Vent fan
};

TEST_F(DemoWalk, EverySensorGivesItsResultPassAfterPass) {
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        recorder.Clear();
        ASSERT_EQ(WalkThrough(tag), 1);

        const Lines results = recorder.LinesWith("RESULT");
        ASSERT_EQ(results.size(), kExpectedResults.size()) << ::testing::PrintToString(results);
        for (std::size_t i = 0; i < results.size(); ++i) {
            EXPECT_TRUE(StartsWith(results[i], kExpectedResults[i]))
                << results[i] << "\n  expected to start with\n"
                << kExpectedResults[i];
        }
        const std::string count = results[11];
        EXPECT_EQ(count.substr(count.size() - 4), " rev") << count;
        EXPECT_EQ(recorder.lines.front(), std::string(77, '='));
        EXPECT_EQ(recorder.LinesWith("Description:  Demo plant room"),
                  Lines{"Description:  Demo plant room"});
        for (const char* failure :
             {"MIB variables", "Access method not known", "Aborting", "ERROR"}) {
            EXPECT_EQ(recorder.LinesWith(failure), Lines{}) << failure;
        }

        // Every branch was switched off again at its end.
        SimCouplerView coupler{};
        ASSERT_EQ(SimReadCoupler("30000000003A07A4", &coupler), 1);
        EXPECT_EQ(coupler.branches[0].outputOn, 0);
        EXPECT_EQ(coupler.branches[1].outputOn, 0);
        SimSwitchView pump{};
        ASSERT_EQ(SimReadSwitch("CF00000000C419A3", &pump), 1);
        EXPECT_EQ(pump.channels[0].outputOn, 0);
    }
}

} // namespace
