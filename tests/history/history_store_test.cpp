// The history store on real SQLite files in a scratch folder: what goes in comes back, a pass is
// one transaction, retention deletes what is old in small batches and nothing else, and files
// of an older layout are brought up to date.
#include "history/history_reader.h"
#include "history/history_schema.h"
#include "history/history_series.h"
#include "history/history_store.h"
#include "history/value_detail.h"
#include "tests/support/pass_feed.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;
constexpr std::int64_t kStart = 1709280000000; // 2024-03-01T08:00:00Z

// gtest builds a new fixture for each test, so every test has its own scratch_ and the tests can
// all use the name h.sqlite without meeting each other's readings.
class HistoryStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(scratch_.Path().empty()); }
    std::string File(const char* name) const { return scratch_.File(name); }

    // Opens a reader of its own on each call, so it sees what is in the file and not what an open
    // store still holds in memory. When the file does not open, the test is marked failed and the
    // result is empty, so a caller expecting no readings cannot pass by that.
    std::vector<Reading> ReadBack(const std::string& path, const ReadingFilter& filter = {}) {
        std::string error;
        auto reader = HistoryReader::Open(path, &error);
        EXPECT_NE(reader, nullptr) << error;
        std::vector<Reading> readings;
        if (reader) {
            EXPECT_TRUE(reader->ForEachReading(
                filter,
                [&](const Reading& r) {
                    readings.push_back(r);
                    return true;
                },
                &error))
                << error;
        }
        return readings;
    }

    ScratchFolder scratch_{"tressel-history"};
};

// Fills in what the tests have in common and leaves status, reason and roms at their defaults; a
// test that needs a failed reading or a list of roms sets them afterwards.
Reading Make(const std::string& key, ReadingKind kind, std::int64_t timeMs,
             std::vector<ReadingValue> values) {
    Reading r;
    r.timeMs = timeMs;
    r.clusterId = "44454D4F01";
    r.clusterRev = 2;
    r.sensorKey = key;
    // A two-byte UTF-8 letter, a comma and quotes: text that is cut, re-encoded or badly quoted on
    // its way through the file shows up in ExpectSame.
    r.description = "Caf\xC3\xA9, \"north\" wall";
    r.rom = "D6000000004711A2";
    r.kind = kind;
    r.values = std::move(values);
    return r;
}

// Compares field by field, so that a failure names the field. Numbers are compared exactly,
// without a tolerance: a value must come back from the file as the same number.
void ExpectSame(const Reading& a, const Reading& b) {
    EXPECT_EQ(a.timeMs, b.timeMs);
    EXPECT_EQ(a.clusterId, b.clusterId);
    EXPECT_EQ(a.clusterRev, b.clusterRev);
    EXPECT_EQ(a.sensorKey, b.sensorKey);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.rom, b.rom);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.reason, b.reason);
    EXPECT_EQ(a.roms, b.roms);
    // The loop below indexes both lists by the length of the first, so a difference in length has
    // to stop here. The ASSERT leaves only this helper; the calling test goes on with its next
    // reading.
    ASSERT_EQ(a.values.size(), b.values.size()) << a.sensorKey;
    for (std::size_t i = 0; i < a.values.size(); ++i) {
        EXPECT_EQ(a.values[i].name, b.values[i].name);
        EXPECT_EQ(a.values[i].value, b.values[i].value);
        EXPECT_EQ(a.values[i].unit, b.values[i].unit);
    }
}

TEST_F(HistoryStoreTest, EveryKindOfReadingComesBackAsItWent) {
    std::vector<Reading> written = {
        Make("k-01-A", ReadingKind::Temperature, kStart, {{"temperature", -18.25, "°C"}}),
        Make("k-02-A", ReadingKind::Level, kStart + 1, {{"channel0", 1, ""}, {"channel1", 0, ""}}),
        Make("k-03-bus", ReadingKind::OnList, kStart + 2, {{"answering", 2, ""}}),
        Make("k-04-A", ReadingKind::Velocity, kStart + 3, {{"velocity", 600.125, "rev / min"}}),
        Make("k-01-A", ReadingKind::Temperature, kStart + 4, {}),
        // The unit changed in the tag: kept with the reading, not taken from the sensor.
        Make("k-04-A", ReadingKind::Velocity, kStart + 5, {{"velocity", 10, "rpm"}}),
    };
    written[2].roms = {"D6000000004711A2", "AF000000009B24A2"};
    written[2].rom = "";
    written[4].status = ReadingStatus::Failed;
    written[4].reason = "non-recoverable error in 'Read temperature': no answer";

    std::string error;
    auto store = HistoryStore::Open(File("h.sqlite"), kDefaultKeepDays, &error);
    ASSERT_NE(store, nullptr) << error;
    for (std::size_t i = 0; i < written.size(); ++i) {
        Feed(*store).Accept(written[i]);
        if (i == 2) {
            Feed(*store).PassEnded(kStart + 2);
        }
    }
    Feed(*store).PassEnded(kStart + 5);
    store.reset();

    const std::vector<Reading> read = ReadBack(File("h.sqlite"));
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        ExpectSame(read[i], written[i]);
    }
    ReadingFilter range;
    range.keys = {"k-04-A"};
    range.fromMs = kStart + 4;
    ASSERT_EQ(ReadBack(File("h.sqlite"), range).size(), 1u);
}

TEST_F(HistoryStoreTest, APassIsInvisibleUntilItEnds) {
    std::string error;
    auto store = HistoryStore::Open(File("h.sqlite"), kDefaultKeepDays, &error);
    ASSERT_NE(store, nullptr) << error;
    Feed(*store).Accept(
        Make("k-01-A", ReadingKind::Temperature, kStart, {{"temperature", 1, "°C"}}));
    Feed(*store).Accept(
        Make("k-02-A", ReadingKind::Temperature, kStart, {{"temperature", 2, "°C"}}));
    EXPECT_TRUE(ReadBack(File("h.sqlite")).empty());
    Feed(*store).PassEnded(kStart);
    EXPECT_EQ(ReadBack(File("h.sqlite")).size(), 2u);
}

// The scan's commits leave checkpoints to the store's own thread; the log must still come back
// into the file while the store is open (or it would grow without end), with nothing lost.
TEST_F(HistoryStoreTest, TheLogIsCheckpointedIntoTheFileWhileTheStoreIsOpen) {
    std::string error;
    const std::string path = File("h.sqlite");
    auto store = HistoryStore::Open(path, kDefaultKeepDays, &error, 4);
    ASSERT_NE(store, nullptr) << error;
    const auto sizeAtOpen = std::filesystem::file_size(path);
    constexpr int kPasses = 200;
    constexpr int kSensors = 20;
    for (int pass = 0; pass < kPasses; ++pass) {
        for (int sensor = 0; sensor < kSensors; ++sensor) {
            Feed(*store).Accept(Make("k-" + std::to_string(sensor) + "-A", ReadingKind::Temperature,
                                     kStart + pass * 1000, {{"temperature", pass + 0.5, "°C"}}));
        }
        Feed(*store).PassEnded(kStart + pass * 1000);
    }
    // The thread may still be at work, and the last passes held while it truncated the log: wait
    // for it, a bounded while, with the empty passes that write what is held.
    for (int waited = 0; waited < 500 && (std::filesystem::file_size(path) <= sizeAtOpen ||
                                          store->ReadingsHeld() > 0);
         ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Feed(*store).PassEnded(kStart + kPasses * 1000);
    }
    EXPECT_GT(store->CheckpointsDone(), 0);
    EXPECT_GT(std::filesystem::file_size(path), sizeAtOpen) << "no page came back from the log";
    EXPECT_EQ(ReadBack(path).size(), static_cast<std::size_t>(kPasses * kSensors));
}

TEST_F(HistoryStoreTest, RetentionDeletesOnlyWhatIsOlderThanTheKeptDaysInSmallBatches) {
    std::string error;
    auto store = HistoryStore::Open(File("h.sqlite"), 1, &error);
    ASSERT_NE(store, nullptr) << error;
    const int old = 2 * kRetentionBatch + 50;
    for (int i = 0; i < old; ++i) {
        Feed(*store).Accept(
            Make("old", ReadingKind::Count, kStart + i, {{"count", 1.0 * i, "rev"}}));
    }
    Feed(*store).PassEnded(kStart + old);
    // The last pass's limit is `later + 3` minus a day: a reading exactly there is kept.
    const std::int64_t later = kStart + old + kDayMs;
    Feed(*store).Accept(Make("edge", ReadingKind::Count, kStart + old + 3, {{"count", 0, "rev"}}));
    for (int pass = 0; pass < 4; ++pass) {
        Feed(*store).Accept(Make("new", ReadingKind::Count, later + pass, {{"count", 1, "rev"}}));
        Feed(*store).PassEnded(later + pass);
        const std::vector<Reading> left = ReadBack(File("h.sqlite"));
        const auto count = [&](const char* key) {
            return std::count_if(left.begin(), left.end(),
                                 [&](const Reading& r) { return r.sensorKey == key; });
        };
        EXPECT_EQ(count("old"), std::max(0, old - kRetentionBatch * (pass + 1))) << pass;
        EXPECT_EQ(count("edge"), 1) << pass;
        EXPECT_EQ(count("new"), pass + 1) << pass;
    }
}

TEST_F(HistoryStoreTest, AFileOfTheFirstLayoutWithoutItsTablesIsBroughtUpToDate) {
    // Ours, at version 0: an interrupted first start. The migration path makes it whole.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File("h.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA application_id=1414681416; PRAGMA user_version=0;", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    std::string error;
    auto store = HistoryStore::Open(File("h.sqlite"), kDefaultKeepDays, &error);
    ASSERT_NE(store, nullptr) << error;
    Feed(*store).Accept(
        Make("k-01-A", ReadingKind::Temperature, kStart, {{"temperature", 1, "°C"}}));
    Feed(*store).PassEnded(kStart);
    EXPECT_EQ(ReadBack(File("h.sqlite")).size(), 1u);
}

// Ours and of this version, but a column renamed by hand: refused at open with SQLite's reason,
// the file as it was.
TEST_F(HistoryStoreTest, AFileWhoseLayoutWasChangedByHandIsRefusedWithTheReason) {
    const std::string path = File("h.sqlite");
    {
        std::string error;
        auto store = HistoryStore::Open(path, kDefaultKeepDays, &error);
        ASSERT_NE(store, nullptr) << error;
        Feed(*store).Accept(
            Make("k-01-A", ReadingKind::Temperature, kStart, {{"temperature", 1, "°C"}}));
        Feed(*store).PassEnded(kStart);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE readings RENAME COLUMN detail TO details", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    std::ifstream in(path, std::ios::binary);
    const std::string before{std::istreambuf_iterator<char>(in), {}};

    std::string error;
    EXPECT_EQ(HistoryStore::Open(path, kDefaultKeepDays, &error), nullptr);
    EXPECT_NE(error.find("refused: its layout is not this program's (table readings has no "
                         "column named detail)"),
              std::string::npos)
        << error;
    std::ifstream after(path, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(after), {}) == before);
}

// The name and the unit each end in a control character that the encoding uses itself. Encoding
// replaces it with "?", so two values go in and two come out, and the roms packed into the same
// text stay whole.
TEST(ValueDetail, SeparatorsInNamesAndUnitsCannotSplitAValue) {
    std::vector<ReadingValue> values = {{"a\x1F", 1.5, "u\x1E"}, {"b", -2, ""}};
    std::vector<ReadingValue> back;
    std::vector<std::string> roms;
    ASSERT_TRUE(DecodeValueDetail(EncodeValueDetail(values, {"R1", "R2"}), &back, &roms));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, "a?");
    EXPECT_EQ(back[0].unit, "u?");
    EXPECT_EQ(back[1].value, -2);
    EXPECT_EQ(roms, (std::vector<std::string>{"R1", "R2"}));
    // The field after the name must be a number. Text that does not parse makes the whole decode
    // fail instead of giving a value of 0.
    EXPECT_FALSE(DecodeValueDetail("x\x1Fnot-a-number\x1F", &back, &roms));
}

} // namespace

// Alarms travel with the pass: kept when it ends, read back in order; a file of the first layout
// keeps its readings and gains the alarms table; plots read one sensor's points with gaps.
TEST_F(HistoryStoreTest, AlarmEventsAndPlotPointsComeBackAndOldFilesGainTheAlarmsTable) {
    const std::string path = File("h.sqlite");
    {
        std::string error;
        auto store = HistoryStore::Open(path, kDefaultKeepDays, &error);
        ASSERT_NE(store, nullptr) << error;
        Feed(*store).Accept(
            Make("k-01-A", ReadingKind::Temperature, kStart, {{"temperature", 1, "°C"}}));
        Feed(*store).PassEnded(kStart);
    }
    // Back to the first layout, as an older program left it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "DROP TABLE alarms; PRAGMA user_version=1;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    std::string error;
    auto store = HistoryStore::Open(path, kDefaultKeepDays, &error);
    ASSERT_NE(store, nullptr) << error;
    store->WaitForCheck();
    Reading failed = Make("k-01-A", ReadingKind::Temperature, kStart + 5000, {});
    failed.status = ReadingStatus::Failed;
    failed.reason = "key press";
    Feed(*store).Accept(failed);
    store->AlarmChanged({kStart + 5000, "k-01-A", AlarmCondition::High, true, 30, 30.5});
    store->AlarmChanged({kStart + 5000, "k-01-A", AlarmCondition::Stale, false, 60, 0});
    auto reader = HistoryReader::Open(path, &error);
    ASSERT_NE(reader, nullptr) << error;
    std::vector<AlarmEvent> events;
    ASSERT_TRUE(reader->Alarms(&events, &error)) << error;
    EXPECT_TRUE(events.empty()) << "an alarm is kept with its pass, not before";
    Feed(*store).Accept(
        Make("k-01-A", ReadingKind::Temperature, kStart + 10000, {{"temperature", 2, "°C"}}));
    Feed(*store).PassEnded(kStart + 10000);

    ASSERT_TRUE(reader->Alarms(&events, &error)) << error;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].sensorKey, "k-01-A");
    EXPECT_EQ(events[0].condition, AlarmCondition::High);
    EXPECT_TRUE(events[0].raised);
    EXPECT_EQ(events[0].limit, 30);
    EXPECT_EQ(events[0].value, 30.5);
    EXPECT_EQ(events[1].condition, AlarmCondition::Stale);
    EXPECT_FALSE(events[1].raised);

    HistorySeries series(path);
    const std::vector<SeriesPoint> points = series.PointsBetween("k-01-A", kStart, kLatestMs);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_TRUE(points[0].good);
    EXPECT_EQ(points[0].value, 1);
    EXPECT_FALSE(points[1].good) << "a failed reading is a gap";
    EXPECT_EQ(points[2].timeMs, kStart + 10000);
    EXPECT_EQ(series.PointsBetween("k-01-A", kStart + 1, kStart + 10000).size(), 1u);
    EXPECT_TRUE(series.PointsBetween("no-such", kEarliestMs, kLatestMs).empty());
}

namespace {

// Binary mode and raw buffer iterators take every byte as it is, with no skipping of white space,
// so two results are equal only if the files are.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// A file an older program wrote, before alarms were kept (layout version 1, made here as that
// program made it): the reader gives its sensors, readings and statistics, no alarms, and leaves
// the file byte for byte as it was; an empty file of ours is still refused.
TEST_F(HistoryStoreTest, TheReaderReadsAFileOfTheFirstLayoutAsItIs) {
    const std::string path = File("v1.sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // All three readings have NULL in detail, so the name and unit of their value can come only
    // from the sensor's row. The middle one has status 1, no value and a reason.
    const char* firstLayout =
        "CREATE TABLE sensors (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, kind TEXT NOT "
        "NULL, description TEXT NOT NULL, cluster_id TEXT NOT NULL, rom TEXT NOT NULL, "
        "value_name TEXT, unit TEXT);"
        "CREATE TABLE readings (id INTEGER PRIMARY KEY, sensor INTEGER NOT NULL REFERENCES "
        "sensors(id), time_ms INTEGER NOT NULL, cluster_rev INTEGER NOT NULL, status INTEGER NOT "
        "NULL, value REAL, detail TEXT, reason TEXT);"
        "CREATE INDEX readings_by_sensor ON readings(sensor, time_ms);"
        "CREATE INDEX readings_by_time ON readings(time_ms);"
        "INSERT INTO sensors VALUES (1, 'k-01-A', 'temperature', 'Wall', '44454D4F01', "
        "'D6000000004711A2', 'temperature', '°C');"
        "INSERT INTO readings VALUES (1, 1, 1709280000000, 2, 0, 21.5, NULL, NULL);"
        "INSERT INTO readings VALUES (2, 1, 1709280005000, 2, 1, NULL, NULL, 'no answer');"
        "INSERT INTO readings VALUES (3, 1, 1709280010000, 2, 0, 22.5, NULL, NULL);"
        "PRAGMA application_id=1414681416; PRAGMA user_version=1;";
    char* message = nullptr;
    // The message is set only when a statement fails, and gtest evaluates what is streamed only
    // then, so the null pointer of a good run is never printed.
    ASSERT_EQ(sqlite3_exec(db, firstLayout, nullptr, nullptr, &message), SQLITE_OK) << message;
    sqlite3_close(db);
    // Taken after the close, when SQLite has finished writing, so any later difference comes from
    // the readers.
    const std::string before = FileBytes(path);

    std::string error;
    {
        auto reader = HistoryReader::Open(path, &error);
        ASSERT_NE(reader, nullptr) << error;
        std::vector<SensorSummary> sensors;
        ASSERT_TRUE(reader->Sensors(&sensors, &error)) << error;
        ASSERT_EQ(sensors.size(), 1u);
        EXPECT_EQ(sensors[0].key, "k-01-A");
        // The count includes the failed reading, while the last reading is the one of 22.5, with
        // its unit taken from the sensor's row.
        EXPECT_EQ(sensors[0].count, 3);
        ASSERT_EQ(sensors[0].last.values.size(), 1u);
        EXPECT_EQ(sensors[0].last.values[0].value, 22.5);
        EXPECT_EQ(sensors[0].last.values[0].unit, "°C");
        SensorStats stats;
        ASSERT_TRUE(reader->Stats("k-01-A", {}, &stats, &error)) << error;
        EXPECT_EQ(stats.count, 3);
        EXPECT_EQ(stats.failed, 1);
        // The mean is over the good readings only: (21.5 + 22.5) / 2 = 22. Counting the failed one
        // as 0 would give about 14.7.
        EXPECT_EQ(stats.mean, 22);
        std::vector<AlarmEvent> events;
        // A file without an alarms table is no error for the reader: the call succeeds and the
        // list is empty.
        EXPECT_TRUE(reader->Alarms(&events, &error)) << error;
        EXPECT_TRUE(events.empty());
    }
    const std::vector<Reading> readings = ReadBack(path);
    ASSERT_EQ(readings.size(), 3u);
    EXPECT_EQ(readings[1].status, ReadingStatus::Failed);
    EXPECT_EQ(readings[1].reason, "no answer");
    // By now two readers have opened and closed the file, the one in the block above and the one
    // in ReadBack, and neither may have changed a byte.
    EXPECT_EQ(FileBytes(path), before) << "the reader migrates nothing";

    ASSERT_EQ(sqlite3_open(File("empty.sqlite").c_str(), &db), SQLITE_OK);
    // Only the mark is set: the version stays 0 and there are no tables. A store would make such a
    // file whole, but the reader changes nothing, so it returns null with a message that says why.
    sqlite3_exec(db, "PRAGMA application_id=1414681416;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(HistoryReader::Open(File("empty.sqlite"), &error), nullptr);
    EXPECT_NE(error.find("no history in it yet"), std::string::npos) << error;
}

// A long answer is read a page at a time: readings that share a time across a page's end come
// once each and in the order written, and the answer is the readings stored when it began
// (the writer goes on meanwhile, as a monitor does).
TEST_F(HistoryStoreTest, ALongAnswerReadInPagesGivesEachReadingOnceAndEndsWithWhatWasStored) {
    const std::string path = File("h.sqlite");
    std::string error;
    auto store = HistoryStore::Open(path, kDefaultKeepDays, &error);
    ASSERT_NE(store, nullptr) << error;
    // Three passes of one time each, every pass longer than a page.
    const int perPass = kReaderPageRows + 7;
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < perPass; ++i) {
            Feed(*store).Accept(Make("k-" + std::to_string(i % 3), ReadingKind::Temperature,
                                     kStart + pass * 1000,
                                     {{"temperature", pass * 100000.0 + i, "°C"}}));
        }
        Feed(*store).PassEnded(kStart + pass * 1000);
    }
    auto reader = HistoryReader::Open(path, &error);
    ASSERT_NE(reader, nullptr) << error;
    int pass = 3;
    // Every sensor; two, merged a query arm each; a key given twice, in one list.
    for (const ReadingFilter& filter : {ReadingFilter{}, ReadingFilter{{"k-0", "k-2"}, {}, {}},
                                        ReadingFilter{{"k-2", "k-0", "k-2"}, {}, {}}}) {
        std::vector<double> values;
        const int storedBefore = pass;
        ASSERT_TRUE(reader->ForEachReading(
            filter,
            [&](const Reading& r) {
                values.push_back(r.values.at(0).value);
                // A pass written while the answer is read is not in it.
                if (values.size() == 10) {
                    Feed(*store).Accept(Make("k-0", ReadingKind::Temperature, kStart + pass * 1000,
                                             {{"temperature", -1, "°C"}}));
                    Feed(*store).PassEnded(kStart + pass * 1000);
                    ++pass;
                }
                return true;
            },
            &error))
            << error;
        std::vector<double> expected;
        for (int p = 0; p < 3; ++p) {
            for (int i = 0; i < perPass; ++i) {
                if (filter.keys.empty() || i % 3 != 1) {
                    expected.push_back(p * 100000.0 + i);
                }
            }
        }
        // The passes an earlier walk wrote are stored now.
        expected.insert(expected.end(), storedBefore - 3, -1.0);
        EXPECT_EQ(values, expected) << filter.keys.size() << " keys";
    }
    // The points of one sensor (plots, the web view's buckets) are paged alike.
    std::vector<double> points;
    ASSERT_TRUE(reader->ForEachPoint(
        "k-1", kStart, kStart + 3000,
        [&](std::int64_t, double value, bool) { points.push_back(value); }, &error))
        << error;
    EXPECT_EQ(points.size(), static_cast<std::size_t>(3 * ((perPass + 1) / 3)));
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end()));
}

// A file the reader refuses is left as it was found: no log or shared-memory file of its making
// beside it. One that a monitor has open keeps its own.
TEST_F(HistoryStoreTest, AFileTheReaderRefusesIsLeftWithoutLogFilesOfItsMaking) {
    const std::string path = File("newer.sqlite");
    std::string error;
    {
        auto store = HistoryStore::Open(path, kDefaultKeepDays, &error);
        ASSERT_NE(store, nullptr) << error;
        Feed(*store).Accept(
            Make("k-1", ReadingKind::Temperature, kStart, {{"temperature", 1, "°C"}}));
        Feed(*store).PassEnded(kStart);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_EQ(HistoryReader::Open(path, &error), nullptr);
    EXPECT_NE(error.find("newer version"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(path + "-shm"));

    // Open elsewhere (its log files are there before): they stay.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "SELECT count(*) FROM readings", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(std::filesystem::exists(path + "-shm"));
    EXPECT_EQ(HistoryReader::Open(path, &error), nullptr);
    EXPECT_TRUE(std::filesystem::exists(path + "-shm"));
    sqlite3_close(db);
}
