// Spills of held readings: what a stop keeps comes back whole at the next start, each spill is
// taken by one start only and only for its own store, and a spill that cannot be made or read is
// said and leaves nothing half-made.
#include "history/held_spill.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

// Flattens a reading into one line, so a single EXPECT_EQ compares these fields together and
// prints both sides when they differ. A field not streamed here goes uncompared. Numbers are
// printed with the stream's default six significant digits: 21.0625 comes out in full, while a
// sample value with more digits would be rounded and a small loss would pass unnoticed.
std::string Text(const Reading& r) {
    std::ostringstream out;
    out << r.timeMs << '|' << r.clusterId << '|' << r.clusterRev << '|' << r.clusterDescription
        << '|' << r.sensorKey << '|' << r.formerKey << '|' << r.description << '|' << r.rom << '|'
        << ReadingKindName(r.kind) << '|' << ReadingStatusName(r.status) << '|' << r.reason;
    for (const ReadingValue& v : r.values) {
        out << '|' << v.name << '=' << v.value << v.unit;
    }
    for (const std::string& rom : r.roms) {
        out << "|rom " << rom;
    }
    return out.str();
}

// One reading of each shape a spill has to carry, plus an alarm. The later readings are copies of
// the first with a few fields changed, so a field added to the first is carried by them too.
HeldReadings Sample() {
    HeldReadings held;
    Reading temperature;
    temperature.timeMs = 1709280000000;
    temperature.clusterId = "44454D4F01";
    temperature.clusterRev = 3;
    temperature.clusterDescription = "Boiler room";
    temperature.sensorKey = "44454D4F01-flue";
    temperature.formerKey = "44454D4F01-0";
    temperature.description = "Flue \xC2\xB0 north";
    temperature.rom = "D6000000004711A2";
    temperature.values = {{"temperature", 21.0625,
                           "\xC2\xB0"
                           "C"}};
    // No values, but a status and a reason: the case where the value list comes back empty.
    Reading failed = temperature;
    failed.timeMs += 100;
    failed.values.clear();
    failed.status = ReadingStatus::Failed;
    failed.reason = "no answer from D6000000004711A2";
    // Copied from the good reading, not the failed one, so it has no reason. The value 2 matches
    // the two roms listed.
    Reading onList = temperature;
    onList.kind = ReadingKind::OnList;
    onList.sensorKey = "44454D4F01-bus-on-list";
    onList.values = {{"answering", 2, ""}};
    onList.roms = {"D6000000004711A2", "12000000001234AB"};
    // Two values in one reading, both without a unit; their order counts, since Text joins them in
    // sequence.
    Reading level = temperature;
    level.kind = ReadingKind::Level;
    level.values = {{"channel0", 1, ""}, {"channel1", 0, ""}};
    held.readings = {temperature, failed, onList, level};
    held.alarms = {{.timeMs = 1709280000100,
                    .sensorKey = "44454D4F01-flue",
                    .condition = AlarmCondition::Stale,
                    .raised = true,
                    .limit = 60,
                    .value = 75.5}};
    return held;
}

class HeldSpillTest : public ::testing::Test {
  protected:
    // gtest builds a new fixture for each test, so each has its own scratch folder and starts
    // without spills from another.
    void SetUp() override {
        setenv("XDG_STATE_HOME", folder_.File("state").c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
    }
    // The environment belongs to the whole process and would otherwise still point into this
    // test's folder afterwards.
    void TearDown() override { unsetenv("XDG_STATE_HOME"); }
    std::string Store() const { return folder_.File("h.sqlite"); }
    ScratchFolder folder_;
};

TEST_F(HeldSpillTest, WhatAStopKeepsComesBackWholeOnceAndOnlyForItsStore) {
    std::string spill;
    std::string error;
    ASSERT_TRUE(WriteSpill(Store(), Sample(), &spill, &error)) << error;
    EXPECT_EQ(spill.rfind(folder_.File("state/tressel/held-"), 0), 0u) << spill;

    HeldReadings other;
    std::vector<ClaimedSpill> claimed;
    std::vector<std::string> problems;
    // Asked before the right store is: once the spill is claimed, an empty answer here would prove
    // nothing.
    TakeSpills(folder_.File("another.sqlite"), &other, &claimed, &problems);
    EXPECT_TRUE(other.readings.empty());
    EXPECT_TRUE(claimed.empty());

    HeldReadings taken;
    TakeSpills(Store(), &taken, &claimed, &problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(claimed.size(), 1u);
    EXPECT_EQ(claimed[0].readings, 4u);
    const HeldReadings sample = Sample();
    ASSERT_EQ(taken.readings.size(), sample.readings.size());
    for (std::size_t i = 0; i < sample.readings.size(); ++i) {
        EXPECT_EQ(Text(taken.readings[i]), Text(sample.readings[i]));
    }
    ASSERT_EQ(taken.alarms.size(), 1u);
    EXPECT_EQ(taken.alarms[0].condition, AlarmCondition::Stale);
    EXPECT_EQ(taken.alarms[0].value, 75.5);

    // Claimed by a start that is still running: not taken again.
    HeldReadings again;
    // A list of its own, so that claimed still names the spill to be removed at the end.
    std::vector<ClaimedSpill> none;
    TakeSpills(Store(), &again, &none, &problems);
    EXPECT_TRUE(none.empty());

    RemoveSpills(claimed);
    // Throws if the folder itself is gone, so only the spill may be removed, not its folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder_.File("state/tressel")));
}

// A start that claimed a spill and died before writing it leaves it to the next.
TEST_F(HeldSpillTest, ASpillClaimedByAStartThatDiedIsTakenByTheNext) {
    std::string spill;
    std::string error;
    ASSERT_TRUE(WriteSpill(Store(), Sample(), &spill, &error)) << error;
    // Yields a process id that was real and is now dead. The child leaves by _exit, which skips
    // exit handlers and does not flush the output buffers it shares with the test.
    const pid_t gone = fork();
    if (gone == 0) {
        _exit(0);
    }
    // Until it is waited for, an ended child remains a zombie whose id still exists.
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    // Plays the dead start's claim: for process id 4242 the spill's name gains the ending
    // .taken-4242.
    std::filesystem::rename(spill, spill + ".taken-" + std::to_string(gone));
    HeldReadings taken;
    std::vector<ClaimedSpill> claimed;
    std::vector<std::string> problems;
    TakeSpills(Store(), &taken, &claimed, &problems);
    EXPECT_EQ(taken.readings.size(), 4u);
    EXPECT_EQ(claimed.size(), 1u);
}

TEST_F(HeldSpillTest, ASpillThatCannotBeMadeOrReadIsSaidAndLeavesNothingHalfMade) {
    // No folder can be made: the state folder's place is a file.
    ASSERT_FALSE(folder_.Write("state", "a file").empty());
    std::string spill;
    std::string error;
    EXPECT_FALSE(WriteSpill(Store(), Sample(), &spill, &error));
    EXPECT_NE(error.find(folder_.File("state/tressel")), std::string::npos) << error;
    // With the file out of the way the folder can be made, so the next spill succeeds.
    std::filesystem::remove(folder_.File("state"));

    ASSERT_TRUE(WriteSpill(Store(), Sample(), &spill, &error)) << error;
    // Write is given a name relative to the scratch folder, so its path and the slash are cut off:
    // for /tmp/x, seven characters go and state/tressel/held-... remains.
    ASSERT_FALSE(
        folder_.Write(spill.substr(folder_.Path().size() + 1), "not a database at all").empty());
    HeldReadings taken;
    std::vector<ClaimedSpill> claimed;
    std::vector<std::string> problems;
    TakeSpills(Store(), &taken, &claimed, &problems);
    EXPECT_TRUE(taken.readings.empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("cannot be taken"), std::string::npos) << problems[0];
}

} // namespace
