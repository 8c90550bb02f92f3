// tressel-history replace on real history files and alarm rules: a device swapped for a new one
// keeps its sensor's readings, alarm events and rules under the new key; a merge keeps both
// histories once each; every refusal leaves the store and the rules as they were; a store that a
// monitor holds open and writes on is not harmed.
#include "history/history_reader.h"
#include "history/history_store.h"
#include "tests/support/child_process.h"
#include "tests/support/pass_feed.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <sstream>

namespace {

constexpr std::int64_t kStart = 1709280000000; // 2024-03-01T08:00:00Z
const std::string kOld = "44454D4F01-D6000000004711A2-temperature";
const std::string kNew = "44454D4F01-D60000000099AAB7-temperature";
const std::string kLevel = "44454D4F01-2900000000123456-level-m03";

constexpr const char* kAlarms = "# Cellar thermometers\n"
                                "[[alarm]]\n"
                                "sensor = \"44454D4F01-D6000000004711A2-temperature\" # north\n"
                                "high = 30.5  # summer\n"
                                "\n"
                                "# the freezer\n"
                                "[[alarm]]\n"
                                "sensor = \"44454D4F01-AA00000000000001-temperature\"\n"
                                "low = -25\n";

Reading Temperature(const std::string& key, std::int64_t timeMs, double value) {
    Reading r;
    r.timeMs = timeMs;
    r.clusterId = "44454D4F01";
    r.clusterRev = 2;
    r.sensorKey = key;
    r.description = "Cellar north";
    r.rom = key.substr(11, 16);
    r.kind = ReadingKind::Temperature;
    r.values = {{"temperature", value, "°C"}};
    return r;
}

// `passes` passes of one reading of `key`, a second apart from `fromMs`.
void Write(HistoryStore& store, const std::string& key, std::int64_t fromMs, int passes) {
    for (int i = 0; i < passes; ++i) {
        Feed(store).Accept(Temperature(key, fromMs + i * 1000, 20.0 + i));
        Feed(store).PassEnded(fromMs + i * 1000);
    }
}

class ReplaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(scratch_.Path().empty());
        history_ = scratch_.File("history.sqlite");
        alarms_ = scratch_.Write("alarms.toml", kAlarms);
    }

    std::unique_ptr<HistoryStore> Open() {
        std::string error;
        auto store = HistoryStore::Open(history_, 90, &error);
        EXPECT_NE(store, nullptr) << error;
        return store;
    }

    Finished Replace(std::vector<std::string> args) {
        std::vector<std::string> all = {"--history", history_, "replace", "--alarms", alarms_};
        all.insert(all.end(), args.begin(), args.end());
        return RunChild(TRESSEL_HISTORY_PATH, all);
    }

    std::int64_t Count(const std::string& key) {
        std::string error;
        auto reader = HistoryReader::Open(history_, &error);
        EXPECT_NE(reader, nullptr) << error;
        SensorStats stats;
        return reader && reader->Stats(key, {}, &stats, &error) ? stats.count : 0;
    }

    std::vector<std::int64_t> Times(const std::string& key) {
        std::string error;
        auto reader = HistoryReader::Open(history_, &error);
        std::vector<std::int64_t> times;
        ReadingFilter filter;
        filter.keys = {key};
        reader->ForEachReading(
            filter,
            [&](const Reading& r) {
                EXPECT_EQ(r.sensorKey, key);
                times.push_back(r.timeMs);
                return true;
            },
            &error);
        return times;
    }

    std::vector<AlarmEvent> Events() {
        std::string error;
        auto reader = HistoryReader::Open(history_, &error);
        std::vector<AlarmEvent> events;
        EXPECT_TRUE(reader->Alarms(&events, &error)) << error;
        return events;
    }

    std::string AlarmsText() const {
        std::ifstream in(alarms_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    ScratchFolder scratch_{"tressel-replace"};
    std::string history_;
    std::string alarms_;
};

TEST_F(ReplaceTest, ASwappedDeviceKeepsItsReadingsAlarmEventsAndRule) {
    {
        auto store = Open();
        Write(*store, kOld, kStart, 12);
        store->AlarmChanged({kStart + 5000, kOld, AlarmCondition::High, true, 30.5, 31});
        Feed(*store).PassEnded(kStart + 20000);
    }
    ASSERT_EQ(Count(kOld), 12);

    const Finished run = Replace({kOld, kNew});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("moved 12 readings, 1 alarm events and 1 alarm rules"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(Count(kNew), 12);
    EXPECT_EQ(Count(kOld), 0);
    const std::vector<AlarmEvent> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].sensorKey, kNew);

    // Only the key changed: comments, order and the other rule are as they were.
    std::string expected = kAlarms;
    expected.replace(expected.find(kOld), kOld.size(), kNew);
    EXPECT_EQ(AlarmsText(), expected);

    // The new device's readings go on under the same sensor.
    {
        auto store = Open();
        Write(*store, kNew, kStart + 60000, 3);
    }
    EXPECT_EQ(Count(kNew), 15);
}

TEST_F(ReplaceTest, AMergeKeepsBothHistoriesOnceEachInTimeOrder) {
    {
        auto store = Open();
        Write(*store, kOld, kStart, 5);
        Write(*store, kNew, kStart + 2500, 4); // the new device was read before the replace
    }
    const Finished refused = Replace({kOld, kNew});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("already has history (4 readings)"), std::string::npos)
        << refused.err;
    EXPECT_EQ(Count(kOld), 5);

    const Finished merged = Replace({kOld, kNew, "--merge"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    const std::vector<std::int64_t> times = Times(kNew);
    ASSERT_EQ(times.size(), 9u);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_EQ(Count(kOld), 0);
}

TEST_F(ReplaceTest, RefusalsChangeNothing) {
    {
        auto store = Open();
        Write(*store, kOld, kStart, 3);
        Reading level = Temperature(kLevel, kStart, 0);
        level.kind = ReadingKind::Level;
        level.values = {{"channel0", 1, ""}};
        Feed(*store).Accept(level);
        Feed(*store).PassEnded(kStart + 9000);
    }
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{kOld, kLevel}, 1, "reads temperature"},
        {{kOld, "44454D4F01-D600000000000001-count-p1"}, 1, "reads temperature"},
        {{"44454D4F01-D600000000000009-temperature", kNew}, 1, "no history kept"},
        {{kOld, kOld}, 1, "the same"},
        {{kOld}, 2, "takes OLD-KEY and NEW-KEY"},
        {{kOld, "no/such key"}, 2, "only letters"},
        {{kOld, kNew, "--from", "-1h"}, 2, "belong to"},
    };
    for (const Case& c : cases) {
        const Finished run = Replace(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back() << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // A rule already for the new key: the file would hold two, so nothing moves.
    std::ofstream(alarms_, std::ios::app) << "\n[[alarm]]\nsensor = \"" << kNew << "\"\nlow = 1\n";
    const std::string before = AlarmsText();
    const Finished run = Replace({kOld, kNew});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("already has a rule for " + kNew), std::string::npos) << run.err;
    EXPECT_EQ(AlarmsText(), before);
    EXPECT_EQ(Count(kOld), 3);
    EXPECT_EQ(Count(kLevel), 1);

    const Finished dry = Replace({kOld, "44454D4F01-D60000000011AAB7-temperature", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("would move 3 readings"), std::string::npos) << dry.out;
    EXPECT_EQ(Count(kOld), 3);
}

TEST_F(ReplaceTest, AStoreAMonitorHoldsOpenAndWritesOnIsNotHarmed) {
    auto monitor = Open();
    Write(*monitor, kOld, kStart, 6);
    // The monitor already reads the new device: the tag was rebuilt with its ROM first.
    Write(*monitor, kNew, kStart + 10000, 2);
    const Finished run = Replace({kOld, kNew, "--merge"});
    ASSERT_EQ(run.status, 0) << run.err;
    Write(*monitor, kNew, kStart + 20000, 3);
    EXPECT_EQ(Count(kNew), 11);
    EXPECT_EQ(Count(kOld), 0);

    // A monitor still reading the old device after the move: its readings are the old key's
    // again, not lost into the row that moved nor written into the new key's.
    Write(*monitor, kOld, kStart + 30000, 2);
    monitor.reset();
    EXPECT_EQ(Count(kOld), 2);
    EXPECT_EQ(Count(kNew), 11);
}

} // namespace
