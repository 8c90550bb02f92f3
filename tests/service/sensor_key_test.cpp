// Sensor keys on real runs of tressel-sensor over edited copies of the demo tag: a sensor added,
// removed or moved leaves every other sensor's key, history and alarm rule where it was; and a
// history file and alarm rule written under the former place-based keys move over, losing nothing.
#include "tests/service/service_process.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace {

const std::string kSensor = TRESSEL_SENSOR_PATH;
const std::string kTagTool = TRESSEL_TAG_PATH;
const std::string kDemoSource = std::string(TRESSEL_SOURCE_DIR) + "/examples/demo";
constexpr int kDemoSensors = 11;
constexpr const char* kOffice = "44454D4F01-D6000000004711A2-temperature";

// Sensor blocks of the demo tag source, cut out and put back by the edits below.
const std::string kOfficeBlock = "        TsSensor {\n"
                                 "            Description \"Office\"\n"
                                 "            AccessMethod 1              // temperature\n"
                                 "            TsNetAddress D6000000004711A2\n"
                                 "        }\n";
const std::string kOutdoorBlock = "        TsSensor {\n"
                                  "            Description \"Outdoor (a day per hour)\"\n"
                                  "            AccessMethod 1\n"
                                  "            TsNetAddress AF000000009B24A2\n"
                                  "        }\n";
// A new sensor: the door alone, a channel mask of its own.
const std::string kDoorOnlyBlock = "        TsSensor {\n"
                                   "            Description \"Door only\"\n"
                                   "            AccessMethod 6\n"
                                   "            TsNetAddress 7C000000002F48A3\n"
                                   "            ChannelMask 1\n"
                                   "            ChannelState 0\n"
                                   "        }\n";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

long long Query(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            const int step = sqlite3_step(statement);
            value = step == SQLITE_ROW ? sqlite3_column_int64(statement, 0)
                                       : (step == SQLITE_DONE ? 0 : -1);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// The demo's network and the given tag source, built, in `folder`.
void PlaceTag(const ScratchFolder& folder, const std::string& source) {
    folder.Write("network.toml", ReadWholeFile(kDemoSource + "/network.toml"));
    folder.Write("plant_room.tagsrc", source);
    const Finished built = RunToEnd(kTagTool, {"build", "plant_room.tagsrc"}, folder);
    ASSERT_EQ(built.status, 0) << built.err;
}

void PlaceAlarms(const ScratchFolder& folder, const std::string& key) {
    std::filesystem::create_directories(folder.File(".config/tressel"));
    folder.Write(".config/tressel/alarms.toml", "[[alarm]]\nsensor = \"" + key + "\"\nhigh = 20\n");
}

struct Pass {
    Finished run;
    std::map<std::string, std::string> keyOfDescription; // from the history's sensors
    std::vector<std::string> alarmKeys;                  // keys of the alarm lines that raise
};

// One pass of the program on the folder's tag, with the history file h.sqlite.
Pass RunPass(const ScratchFolder& folder) {
    Pass pass;
    pass.run = RunToEnd(kSensor,
                        {"--headless", "--passes", "1", "--history", folder.File("h.sqlite"),
                         "--network", "network.toml"},
                        folder, kVirtualClock);
    for (const std::string& line : Lines(pass.run.out)) {
        std::istringstream fields(line);
        std::string time, key, kind, condition, event;
        fields >> time >> key >> kind >> condition >> event;
        if (kind == "alarm" && event == "raised") {
            pass.alarmKeys.push_back(key);
        }
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(folder.File("h.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, "SELECT description, key FROM sensors", -1, &rows, nullptr);
        while (rows != nullptr && sqlite3_step(rows) == SQLITE_ROW) {
            pass.keyOfDescription[reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))] =
                reinterpret_cast<const char*>(sqlite3_column_text(rows, 1));
        }
        sqlite3_finalize(rows);
    }
    sqlite3_close(db);
    return pass;
}

TEST(SensorKeys, TagEditsLeaveEveryOtherSensorsKeyHistoryAndAlarmInPlace) {
    const std::string original = ReadWholeFile(kDemoSource + "/plant_room.tagsrc");
    ASSERT_FALSE(original.empty());
    const std::string added = Replaced(original, kOfficeBlock, kDoorOnlyBlock + kOfficeBlock);
    struct Edit {
        const char* what;
        std::string source;
        int sensors; // in the tag after the edit
    };
    const Edit edits[] = {
        {"a sensor added at the top", added, kDemoSensors + 1},
        {"a sensor removed", Replaced(added, kOutdoorBlock, ""), kDemoSensors},
        {"a sensor moved to the end",
         Replaced(Replaced(added, kOfficeBlock, ""), "        TsActuator {",
                  kOfficeBlock + "        TsActuator {"),
         kDemoSensors + 1},
    };

    ScratchFolder folder;
    PlaceAlarms(folder, kOffice);
    PlaceTag(folder, original);
    const Pass before = RunPass(folder);
    ASSERT_EQ(before.run.status, 0) << before.run.err;
    ASSERT_EQ(before.keyOfDescription.size(), std::size_t{kDemoSensors});
    EXPECT_EQ(before.keyOfDescription.at("Office"), kOffice);
    EXPECT_EQ(before.alarmKeys, std::vector<std::string>{kOffice});

    int passes = 1;
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        PlaceTag(folder, edit.source);
        const Pass after = RunPass(folder);
        ++passes;
        ASSERT_EQ(after.run.status, 0) << after.run.err;
        // Keys of the sensors there before are what they were; the new sensor has its own.
        for (const auto& [description, key] : before.keyOfDescription) {
            EXPECT_EQ(after.keyOfDescription.at(description), key) << description;
        }
        EXPECT_EQ(after.keyOfDescription.size(), std::size_t{kDemoSensors + 1});
        EXPECT_EQ(after.keyOfDescription.at("Door only"), "44454D4F01-7C000000002F48A3-level-m01");
        // One history per sensor: Office's readings all under its key, one a pass.
        EXPECT_EQ(Query(folder.File("h.sqlite"),
                        "SELECT count(*) FROM readings JOIN sensors ON sensors.id = sensor "
                        "WHERE key = '" +
                            std::string(kOffice) + "'"),
                  passes);
        EXPECT_EQ(Query(folder.File("h.sqlite"), "SELECT count(*) FROM sensors"), kDemoSensors + 1);
        // The alarm rule still matches: each run raises it anew on the same key.
        EXPECT_EQ(after.alarmKeys, std::vector<std::string>{kOffice});
        // A reading a sensor, the raise, and its clear at the stop.
        EXPECT_EQ(Lines(after.run.out).size(), std::size_t(edit.sensors + 2));
    }
}

// The demo's sensors in tag order: their place in the former `<cluster>-<place>-<device>` keys.
const char* const kDemoOrder[] = {
    "Office",
    "Outdoor (a day per hour)",
    "Devices answering",
    "Freezer",
    "Boiler return",
    "Pump speed",
    "Pump revolutions",
    "Door and window activity",
    "Door and window",
    "Coupler branch levels",
    "Coupler branch activity",
};

TEST(SensorKeys, AStoreAndAnAlarmRuleUnderFormerKeysMoveOverWithoutLosingARow) {
    ScratchFolder folder;
    const std::string history = folder.File("h.sqlite");
    PlaceTag(folder, ReadWholeFile(kDemoSource + "/plant_room.tagsrc"));
    // A store as the former keys left it: two passes, then every key put back in the former
    // form, with an alarm row under Office's.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(RunPass(folder).run.status, 0);
    }
    int place = 0;
    for (const char* description : kDemoOrder) {
        char former[32];
        std::snprintf(former, sizeof former, "%02d", ++place);
        ASSERT_EQ(Query(history, "UPDATE sensors SET key = cluster_id || '-" + std::string(former) +
                                     "-' || CASE rom WHEN '' THEN 'bus' ELSE rom END "
                                     "WHERE description = '" +
                                     description + "'"),
                  0);
    }
    const char* formerOffice = "44454D4F01-01-D6000000004711A2";
    ASSERT_EQ(Query(history, "INSERT INTO alarms(sensor_key, time_ms, condition, raised, "
                             "alarm_limit, value) VALUES('" +
                                 std::string(formerOffice) + "', 1, 'high', 1, 20, 21.5)"),
              0);
    ASSERT_EQ(Query(history, "SELECT count(*) FROM sensors WHERE key LIKE '44454D4F01-0%' OR "
                             "key LIKE '44454D4F01-1%'"),
              kDemoSensors);
    const long long rowsBefore = Query(history, "SELECT count(*) FROM readings");
    ASSERT_EQ(rowsBefore, 2 * kDemoSensors);
    PlaceAlarms(folder, formerOffice);

    const Pass pass = RunPass(folder);
    ASSERT_EQ(pass.run.status, 0) << pass.run.err;
    // Every sensor is under its key now, with all its readings: the two before and this one.
    EXPECT_EQ(Query(history, "SELECT count(*) FROM sensors"), kDemoSensors);
    EXPECT_EQ(Query(history, "SELECT count(*) FROM readings"), rowsBefore + kDemoSensors);
    EXPECT_EQ(Query(history, "SELECT count(*) FROM (SELECT sensor FROM readings GROUP BY sensor "
                             "HAVING count(*) = 3)"),
              kDemoSensors);
    EXPECT_EQ(pass.keyOfDescription.at("Office"), kOffice);
    EXPECT_EQ(Query(history, "SELECT count(*) FROM alarms WHERE sensor_key = '" +
                                 std::string(kOffice) + "'"),
              3); // the one moved over, this pass's raise and its clear at the stop
    // The rule under the former key still raises the alarm, and one line names the key to use.
    EXPECT_EQ(pass.alarmKeys, std::vector<std::string>{kOffice});
    std::size_t notes = 0;
    for (const std::string& line : Lines(pass.run.err)) {
        if (line.find(formerOffice) != std::string::npos) {
            ++notes;
            EXPECT_NE(line.find(kOffice), std::string::npos) << line;
        }
    }
    EXPECT_EQ(notes, 1u) << pass.run.err;
}

} // namespace
