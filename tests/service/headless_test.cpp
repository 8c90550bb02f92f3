// The real tressel-sensor in headless mode: the readings it prints against the demo golden's
// RESULT lines, failed readings, stable keys, the history it keeps (read back by tressel-history),
// refused history files, SIGTERM and SIGKILL mid-run, and a failed start-up.
#include "tests/service/service_process.h"

#include "readings/sensor_key.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace {

const std::string kSensor = TRESSEL_SENSOR_PATH;
const std::string kHistoryTool = TRESSEL_HISTORY_PATH;
const std::string kScenarios = TRESSEL_E2E_SCENARIOS;
// Lines per pass of the demo. The tests use it to turn line counts into passes, so 22 lines are
// two whole passes and a remainder means a pass cut short.
constexpr int kDemoSensors = 11;

// The first six fields stand in the order in which a reading line prints them, divided by blanks.
// A failed reading has "-" as its value.
struct LineFields {
    std::string time, key, kind, value, unit, status, reason;
};

// The first six fields are read as words, which works because none of them contains a blank; a
// field missing at the end of a short line stays empty. The reason is a phrase with blanks in it,
// so it is taken from the parsed line instead.
LineFields Split(const std::string& line) {
    LineFields f;
    std::istringstream in(line);
    in >> f.time >> f.key >> f.kind >> f.value >> f.unit >> f.status;
    f.reason = ParseReadingLine(line)["reason"];
    return f;
}

// At least five characters with one decimal, filled with blanks on the left: 21.5 gives " 21.5"
// and 600 gives "600.0". Longer numbers are not cut to five.
std::string Tenths(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%5.1f", value);
    return text;
}

// The RESULT text (without indentation) that a reading line stands for.
std::string ResultText(const LineFields& f) {
    if (f.kind == "temperature") {
        // 25 degrees give 25 * 9 * 0.2 + 32 = 77, so the text shows " 25.0" and " 77.0". The words
        // around the numbers must stay letter for letter as the golden has them, since whole
        // strings are compared.
        const double c = std::stod(f.value);
        return "RESULT: (temperature) " + Tenths(c) + " Celcius,  " + Tenths(c * 9 * 0.2 + 32) +
               " Fahrenhiet";
    }
    if (f.kind == "velocity" || f.kind == "count") {
        return "RESULT: (" + f.kind + ") " + Tenths(std::stod(f.value)) + " " + f.unit;
    }
    if (f.kind == "level" || f.kind == "activity") {
        std::string text = "RESULT: (" + f.kind + ") ";
        // The iterator steps over whatever stands between the channels. A level value with
        // channel0=1 and channel1=0 gives "RESULT: (level) Channel(0)-HIGH Channel(1)-LOW ", with
        // the blank at the end.
        std::regex channel("channel(\\d)=(\\d)");
        for (std::sregex_iterator it(f.value.begin(), f.value.end(), channel), end; it != end;
             ++it) {
            const bool set = (*it)[2] == "1";
            text += "Channel(" + (*it)[1].str() + ")-" +
                    (f.kind == "level" ? (set ? "HIGH " : "LOW ") : (set ? "YES " : "NO "));
        }
        return text;
    }
    // Other kinds give an empty text, which can equal no golden line, so a new kind fails the
    // comparison until it is handled. The caller deals with "on-list" before it gets here.
    return "";
}

// Runs the program's SQL on a history file outside it.
long long QueryCount(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // Stays -1 when the file cannot be opened or the query fails or yields no row, so a broken
    // store is not mistaken for an empty one with count 0.
    long long value = -1;
    // Read-only, so a missing file is not created by looking at it.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
        }
        // The statement goes before the connection, because sqlite3_close refuses to close while a
        // statement is open. Finalizing a null statement, as after a failed prepare, does nothing.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// Gives "ok" for a sound database, otherwise the first problem that SQLite reports, or "cannot
// open" when the file cannot be opened or the check yields no row. It opens for writing, which
// lets SQLite recover a log that a killed program left behind.
std::string IntegrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            // The text belongs to the statement and is gone after sqlite3_finalize, so it is
            // copied into the string first.
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

// With the blank lines dropped, an index is a reading's number: in the demo, the line of sensor s
// in pass p is p * 11 + s, both counted from 0.
std::vector<std::string> ReadingLines(const std::string& out) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(out)) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(HeadlessReadings, DemoPassesGiveTheGoldensResultsValuesUnitsAndKeys) {
    ScratchFolder folder;
    const Finished run =
        RunToEnd(kSensor, {"--headless", "--passes", "2", "--no-history"}, folder, kVirtualClock);
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.status, 0) << run.err;

    // The golden's sensor RESULT lines with the device of each sensor.
    struct Expected {
        std::string result, key;
    };
    std::vector<Expected> expected;
    std::string rom;
    for (const std::string& line : Lines(ReadWholeFile(kScenarios + "/demo/transcript.golden"))) {
        const std::size_t text = line.find_first_not_of(' ', 7);
        const std::string shown = text == std::string::npos ? "" : line.substr(text);
        if (shown.rfind("TsSensor:", 0) == 0) {
            rom.clear();
        } else if (shown.rfind("TsNetAddress:  ", 0) == 0) {
            rom = shown.substr(15);
        } else if (shown.rfind("RESULT: (", 0) == 0 && shown.find("set branch") == shown.npos &&
                   shown.find("Actuators") == shown.npos) {
            // The key begins with the cluster, the device and the kind (readings/sensor_key.h).
            expected.push_back({shown, "44454D4F01-" + (rom.empty() ? "bus" : rom) + "-"});
        }
    }
    const std::vector<std::string> lines = ReadingLines(run.out);
    ASSERT_EQ(expected.size(), 2u * kDemoSensors);
    ASSERT_EQ(lines.size(), expected.size()) << run.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineFields f = Split(lines[i]);
        EXPECT_EQ(f.key.rfind(expected[i].key + f.kind, 0), 0u) << lines[i];
        EXPECT_EQ(f.status, "ok") << lines[i];
        EXPECT_TRUE(IsSafeSensorKey(f.key)) << lines[i];
        if (f.kind == "on-list") {
            // The ROMs are in the history; the line gives how many answered.
            const std::string& shown = expected[i].result;
            EXPECT_EQ(f.value, std::to_string(std::count(shown.begin(), shown.end(), '(') - 1));
            continue;
        }
        // The golden's lines keep their trailing blank (level, activity); so does ResultText.
        EXPECT_EQ(ResultText(f), expected[i].result) << lines[i];
    }
    EXPECT_EQ(Split(lines[0]).unit, "°C");
    // After the start-up, the discovery and the office's script with their bus time (08:00:00.900
    // before the bus took time; 01.664 before the power supply read and the read slot that asks
    // whether the conversion is done).
    EXPECT_EQ(Split(lines[0]).time, "2024-03-01T08:00:01.672Z");
    std::set<std::string> keysOfPass;
    for (int i = 0; i < kDemoSensors; ++i) {
        keysOfPass.insert(Split(lines[i]).key);
    }
    EXPECT_EQ(keysOfPass.size(), std::size_t{kDemoSensors}) << "every sensor has a key of its own";
}

TEST(HeadlessReadings, AVanishedSensorYieldsFailedReadingsUnderItsKey) {
    ScratchFolder folder;
    const Finished run = RunToEnd(kSensor,
                                  {"--headless", "--passes", "3", "--no-history", "--network",
                                   kScenarios + "/vanished_sensor/network.toml"},
                                  folder, kVirtualClock);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = ReadingLines(run.out);
    ASSERT_EQ(lines.size(), 6u) << run.out;
    const LineFields first = Split(lines[0]);
    EXPECT_EQ(first.status, "ok");
    // Starts at 1 because the reading of pass 0 succeeded and serves as the reference for the key.
    for (int pass = 1; pass < 3; ++pass) {
        const LineFields gone = Split(lines[2 * pass]);
        EXPECT_EQ(gone.key, first.key);
        EXPECT_EQ(gone.status, "failed");
        EXPECT_EQ(gone.value, "-");
        EXPECT_EQ(gone.reason.rfind("non-recoverable error in '", 0), 0u) << gone.reason;
        // The sensor that stays must go on reading well: a failure of its neighbour does not end
        // the pass.
        EXPECT_EQ(Split(lines[2 * pass + 1]).status, "ok");
    }
}

TEST(HeadlessReadings, ABusShortedMidRunFailsTheReadingsWithinAndScanningResumesAfter) {
    // The cellar and the hall, both there all along, on a bus shorted from 10 s to 20 s.
    std::string network = ReadWholeFile(kScenarios + "/vanished_sensor/network.toml");
    // Removing the "absent" line keeps the sensor on the bus for the whole run, so the short is
    // the one cause of failures left.
    network = std::regex_replace(network, std::regex("absent = [^\n]*\n"), "");
    ScratchFolder folder;
    folder.Write("net.toml",
                 "[bus]\nshorted = { points = [[0, 0], [10, 1], [20, 0]] }\n" + network);
    const Finished run =
        RunToEnd(kSensor, {"--headless", "--passes", "24", "--no-history", "--network", "net.toml"},
                 folder, kVirtualClock);
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.status, 0) << run.err;

    // Each reading: ok or failed, and whether the bus was shorted when it was taken.
    int okBefore = 0, failedWithin = 0, okWithin = 0, okAfter = 0, failedAfter = 0;
    for (const std::string& line : ReadingLines(run.out)) {
        const LineFields f = Split(line);
        // In "2024-03-01T08:00:10.664Z" the seconds are characters 17 and 18, here "10". They
        // equal the seconds since the start only because the virtual clock starts at 08:00:00 and
        // the run stays within its first minute; with many more passes the second minute would be
        // counted as "before".
        const int second = std::stoi(f.time.substr(17, 2));
        const bool ok = f.status == "ok";
        if (second < 10) {
            okBefore += ok ? 1 : 0;
        } else if (second < 20) {
            (ok ? okWithin : failedWithin) += 1;
        } else if (second >= 21) { // a pass that began within the short may end after it
            (ok ? okAfter : failedAfter) += 1;
        }
    }
    // Lower bounds, since the number of passes that fit into each stretch depends on how long the
    // bus takes. With two sensors, four readings are two passes. The two zeros are strict: no
    // reading succeeds within the short and none fails once it is well over.
    EXPECT_GE(okBefore, 4) << run.out;
    EXPECT_GE(failedWithin, 4) << run.out;
    EXPECT_EQ(okWithin, 0) << run.out;
    EXPECT_GE(okAfter, 4) << "scanning resumes after the short\n" << run.out;
    EXPECT_EQ(failedAfter, 0) << run.out;
}

// The second run opens the store that the first one left. The lists are compared in order, so the
// keys must also come in the same sequence.
TEST(HeadlessReadings, KeysStayTheSameAcrossRunsAndARestartOnOneHistory) {
    ScratchFolder folder;
    const std::string history = folder.File("h.sqlite");
    std::vector<std::vector<std::string>> keysOfRun;
    for (int run = 0; run < 2; ++run) {
        const Finished done = RunToEnd(
            kSensor, {"--headless", "--passes", "2", "--history", history}, folder, kVirtualClock);
        ASSERT_EQ(done.status, 0) << done.err;
        std::vector<std::string> keys;
        for (const std::string& line : ReadingLines(done.out)) {
            keys.push_back(Split(line).key);
        }
        keysOfRun.push_back(keys);
    }
    EXPECT_EQ(keysOfRun[0], keysOfRun[1]);
    // The second run must find its sensors again and add no new rows for them, while its readings
    // are added: 2 runs of 2 passes make 4 * 11 = 44 rows.
    EXPECT_EQ(QueryCount(history, "SELECT count(*) FROM sensors"), kDemoSensors);
    EXPECT_EQ(QueryCount(history, "SELECT count(*) FROM readings"), 4 * kDemoSensors);
}

TEST(HistoryTool, ExportGivesBackExactlyTheReadingsTheRunPrinted) {
    ScratchFolder folder;
    const std::string history = folder.File("h.sqlite");
    const Finished run = RunToEnd(kSensor, {"--headless", "--passes", "3", "--history", history},
                                  folder, kVirtualClock);
    ASSERT_EQ(run.status, 0) << run.err;
    const Finished csv = RunToEnd(kHistoryTool, {"--history", history, "export"}, folder);
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> rows = Lines(csv.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0],
              "time,sensor,description,cluster,revision,rom,kind,value,unit,status,reason,values,"
              "roms,units");
    // Each row as the line the run printed: time sensor kind value unit status.
    std::vector<std::string> rebuilt;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> f = CsvCells(rows[i]);
        ASSERT_EQ(f.size(), 14u) << rows[i];
        const std::string value = f[6] == "level" || f[6] == "activity" ? f[11] : f[7];
        rebuilt.push_back(f[0] + " " + f[1] + " " + f[6] + " " + value + " " +
                          (f[8].empty() ? "-" : f[8]) + " " + f[9]);
    }
    std::vector<std::string> printed;
    for (const std::string& line : ReadingLines(run.out)) {
        std::istringstream in(line);
        std::string six, field;
        for (int k = 0; k < 6 && in >> field; ++k) {
            six += (k == 0 ? "" : " ") + field;
        }
        printed.push_back(six);
    }
    EXPECT_EQ(rebuilt, printed);

    const Finished sensors = RunToEnd(kHistoryTool, {"--history", history, "sensors"}, folder);
    ASSERT_EQ(sensors.status, 0) << sensors.err;
    EXPECT_EQ(Lines(sensors.out).size(), 1u + kDemoSensors);
    EXPECT_NE(sensors.out.find("44454D4F01-D6000000004711A2-temperature\tOffice\ttemperature\t"),
              std::string::npos)
        << sensors.out;
    // The last value at its resolution too (the store keeps all its digits).
    EXPECT_NE(sensors.out.find("\t3\t583.66 rpm\n"), std::string::npos) << sensors.out;

    const Finished one = RunToEnd(
        kHistoryTool,
        {"--history", history, "export", "--format", "jsonl", "--sensor", "44454D4F01-bus-on-list"},
        folder);
    ASSERT_EQ(one.status, 0) << one.err;
    const std::vector<std::string> json = Lines(one.out);
    ASSERT_EQ(json.size(), 3u);
    EXPECT_NE(json[0].find("\"roms\":[\"D6000000004711A2\",\"E2000000005E3CA1\","
                           "\"AF000000009B24A2\"]"),
              std::string::npos)
        << json[0];

    const Finished stats = RunToEnd(
        kHistoryTool, {"--history", history, "stats", "44454D4F01-68000000007033A5-velocity-p14"},
        folder);
    EXPECT_EQ(stats.status, 0) << stats.err;
    // The pump's 600 rpm as 20 whole counts in the 513 to 514 ms the bus puts between the
    // velocity's two readings, at this pass timing every time (600 every time before the bus
    // took time; 21 counts in one pass before the thermometers were given their datasheet time).
    // At the velocity's resolution, as the readings' own lines give them.
    EXPECT_EQ(stats.out, "count\t3\nfailed\t0\nmin\t583.66\nmax\t583.66\nmean\t583.66\n");
}

// The tool answers 2 when it is called wrongly or the path holds no usable file, and 1 when the
// call is right but the sensor or its readings are not there.
TEST(HistoryTool, UsageMistakesAndMissingThingsHaveTheirExitStatus) {
    ScratchFolder folder;
    const std::string history = folder.File("h.sqlite");
    // A real store comes first, so that the cases below fail for their arguments and not for a
    // missing file.
    ASSERT_EQ(RunToEnd(kSensor, {"--headless", "--passes", "1", "--history", history}, folder,
                       kVirtualClock)
                  .status,
              0);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    // An empty err is found in any text, so the help case and the last case check the status
    // alone. The last one names a sensor that exists, with a start time after all its readings:
    // nothing to compute from also gives 1.
    const Case cases[] = {
        {{"--help"}, 0, ""},
        {{}, 2, "no command"},
        {{"list"}, 2, "unknown command 'list'"},
        {{"export", "--format", "xml"}, 2, "--format takes csv or jsonl"},
        {{"export", "--from", "yesterday"}, 2, "--from 'yesterday' is no time; use RFC 3339"},
        {{"stats"}, 2, "stats takes one sensor KEY"},
        {{"sensors", "--bogus"}, 2, "unknown option '--bogus'"},
        {{"stats", "nobody"}, 1, "no sensor nobody"},
        {{"export", "--sensor", "nobody"}, 1, "no sensor nobody"},
        {{"stats", "44454D4F01-D6000000004711A2-temperature", "--from", "2030-01-01"}, 1, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--history", history};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Finished done = RunToEnd(kHistoryTool, args, folder);
        EXPECT_EQ(done.status, c.status) << c.args.size() << " " << done.err;
        EXPECT_NE(done.err.find(c.err), std::string::npos) << done.err;
    }
    // What stands at the history path says what it is, in one line, with exit status 2.
    ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0600), 0);
    // Nothing creates none.sqlite, so it is really missing. The fifo has no writer, and a plain
    // open for reading would wait for one, so a tool that opened the path before looking at its
    // type would hang here.
    const struct {
        std::string path;
        const char* said;
    } wrong[] = {
        {folder.File("none.sqlite"), "does not exist"},
        {folder.Path(), "is a folder"},
        {folder.File("fifo"), "is not a regular file"},
    };
    for (const auto& w : wrong) {
        const Finished done = RunToEnd(kHistoryTool, {"--history", w.path, "sensors"}, folder);
        EXPECT_EQ(done.status, 2) << w.path;
        EXPECT_EQ(Lines(done.err).size(), 1u) << done.err;
        EXPECT_NE(done.err.find(w.said), std::string::npos) << done.err;
    }
}

// A history file the program must not use: it says so in one line, scans on, and leaves the
// file exactly as it was.
TEST(HeadlessHistory, ForeignNewerAndDamagedFilesAreRefusedAndLeftAlone) {
    ScratchFolder folder;
    const std::string good = folder.File("good.sqlite");
    ASSERT_EQ(
        RunToEnd(kSensor, {"--headless", "--passes", "3", "--history", good}, folder, kVirtualClock)
            .status,
        0);
    std::string damaged = ReadWholeFile(good);
    ASSERT_GT(damaged.size(), 3u * 4096);
    std::fill(damaged.begin() + 4096, damaged.begin() + 3 * 4096, '\xFF');

    // One byte of an index changed: the header and the schema look right, only reading the
    // whole index finds a row missing from it. The store is one a monitor left without closing
    // it (its mark is there, with no process holding it): a cleanly closed store that was
    // checked lately is not read whole at start, and such damage waits for its periodic check.
    std::string badIndex;
    {
        const std::string killed = folder.File("killed.sqlite");
        std::filesystem::copy_file(good, killed);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(killed.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "INSERT INTO store_sessions(id, opened_ms) VALUES(1, 0)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        badIndex = ReadWholeFile(killed);
    }
    {
        const long long root = QueryCount(
            good, "SELECT rootpage FROM sqlite_schema WHERE name = 'readings_by_sensor'");
        ASSERT_GT(root, 1);
        badIndex[root * 4096 - 1] ^= 1;
    }

    auto sqliteFile = [&](const std::string& name, const char* sql) {
        sqlite3* db = nullptr;
        sqlite3_open(folder.File(name).c_str(), &db);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return ReadWholeFile(folder.File(name));
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"foreign.sqlite",
         sqliteFile("foreign.sqlite", "CREATE TABLE notes(x); INSERT INTO notes VALUES(1);"),
         "not a history file"},
        {"newer.sqlite",
         sqliteFile("newer.sqlite", "PRAGMA application_id=1414681416; PRAGMA user_version=99; "
                                    "CREATE TABLE t(x);"),
         "newer version"},
        {"text.sqlite", "these are my notes, not a database\n", "not a database"},
        {"damaged.sqlite", damaged, "damaged"},
        {"index.sqlite", badIndex, "damaged (row"},
    };
    for (const Case& c : cases) {
        folder.Write(c.name, c.bytes);
        const Finished run =
            RunToEnd(kSensor, {"--headless", "--passes", "1", "--history", folder.File(c.name)},
                     folder, kVirtualClock);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(ReadingLines(run.out).size(), static_cast<std::size_t>(kDemoSensors)) << c.name;
        const std::string expected =
            "tressel-sensor: history file '" + folder.File(c.name) + "' refused: ";
        std::string refusal;
        for (const std::string& line : Lines(run.err)) {
            if (line.find("history file") != std::string::npos) {
                EXPECT_TRUE(refusal.empty()) << c.name << ": more than one line";
                refusal = line;
            }
        }
        EXPECT_EQ(refusal.rfind(expected, 0), 0u) << c.name << ": " << run.err;
        EXPECT_NE(refusal.find(c.why), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("scanning goes on without history"), std::string::npos);
        EXPECT_EQ(ReadWholeFile(folder.File(c.name)), c.bytes) << c.name << " was changed";
    }
}

// Waits until the child printed at least `lines` reading lines (bounded).
bool WaitForLines(const ChildProcess& child, std::size_t lines) {
    // 3000 rounds with a pause of 10 ms are at least 30 seconds. The child keeps printing
    // meanwhile, so there may be more lines than asked for when this returns.
    for (int i = 0; i < 3000; ++i) {
        if (ReadingLines(child.OutSoFar()).size() >= lines) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(HeadlessHistory, AKillMidRunLeavesASoundStoreWithEveryCommittedPass) {
    ScratchFolder folder;
    const std::string history = folder.File("h.sqlite");
    // Without --passes the program scans on until a signal ends it, so the kill finds it at work.
    ChildProcess child(kSensor,
                       InFolder(folder, {"--headless", "--history", history}, kVirtualClock));
    // 5 * 11 + 3 = 58 lines: the wait ends on a count that is not a whole number of passes, so the
    // kill can fall into the middle of one.
    ASSERT_TRUE(WaitForLines(child, 5 * kDemoSensors + 3));
    // SIGKILL cannot be caught, so the program gets no chance to finish or tidy up its store.
    child.Signal(SIGKILL);
    const Finished done = child.Wait();
    // Lines reach stdout after their pass is committed: every printed pass is in the store.
    const long long printedPasses = ReadingLines(done.out).size() / kDemoSensors;
    // This is the first opening after the kill, and it opens for writing, so SQLite can recover
    // the store before the rows are counted.
    EXPECT_EQ(IntegrityCheck(history), "ok");
    const long long kept = QueryCount(history, "SELECT count(*) FROM readings");
    // Not equality: a pass may be committed and the program killed before it is printed. The
    // integer division above has already dropped a pass printed in part, so 58 lines count as 5
    // passes and ask for at least 55 rows.
    EXPECT_GE(kept, printedPasses * kDemoSensors);
    EXPECT_EQ(kept % kDemoSensors, 0) << "a pass was kept in part";
}

// Two monitors on two ports writing one store on the real clock: every reading either printed
// is in the store, and the log has been brought back into the file at the end.
TEST(HeadlessHistory, TwoMonitorsSharingOneStoreLoseNoReading) {
    ScratchFolder folder;
    const std::string history = folder.File("shared.sqlite");
    // No virtual clock is passed here, so both programs run in real time and their writes can
    // meet.
    ChildProcess first(kSensor,
                       InFolder(folder, {"--headless", "--port", "1,9", "--history", history}));
    ChildProcess second(kSensor,
                        InFolder(folder, {"--headless", "--port", "2,9", "--history", history}));
    // A pass of the demo takes about a second on the real clock.
    ASSERT_TRUE(WaitForLines(first, 3 * kDemoSensors));
    ASSERT_TRUE(WaitForLines(second, 3 * kDemoSensors));
    // Both get their signal before either is waited for, so the two programs also close the shared
    // store at about the same time.
    first.Signal(SIGTERM);
    second.Signal(SIGTERM);
    const Finished one = first.Wait(20);
    const Finished two = second.Wait(20);
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(two.status, 0) << two.err;
    const std::size_t printed = ReadingLines(one.out).size() + ReadingLines(two.out).size();
    // Equality rules out both lost and doubled rows: what the two programs printed together is
    // exactly what the store holds.
    EXPECT_EQ(QueryCount(history, "SELECT count(*) FROM readings"),
              static_cast<long long>(printed));
    EXPECT_EQ(IntegrityCheck(history), "ok");
}

// A store the program's user may not write: refused at start in one line, and no -wal or -shm
// file left beside it. Root may write any file, so the program runs as nobody.
TEST(HeadlessHistory, AStoreThatCannotBeWrittenIsRefusedAtStart) {
    ScratchFolder folder;
    const std::string history = folder.File("ro.sqlite");
    // The store is made while it can still be written, so the run below meets a good file that
    // differs only in its permissions.
    ASSERT_EQ(RunToEnd(kSensor, {"--headless", "--passes", "1", "--history", history}, folder,
                       kVirtualClock)
                  .status,
              0);
    ASSERT_EQ(chmod(history.c_str(), 0444), 0);
    // The folder itself stays open to everyone. Otherwise the missing -wal and -shm files at the
    // end would prove nothing, as the program could not have created them anyway.
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    std::string program = kSensor;
    // Another port than the first run's, whose lock file only root may open.
    std::vector<std::string> args = {"--headless", "--passes",  "1",    "--port",
                                     "3,9",        "--history", history};
    // setpriv takes over as the program to start, with its own options first, then the sensor's
    // path and then the sensor's arguments, so they all go in at the front. For an ordinary user
    // the mode 0444 is enough and the sensor is started directly.
    if (geteuid() == 0) {
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", kSensor});
        program = "/usr/bin/setpriv";
    }
    // Read after the permissions are set and right before the run, for the comparison of contents
    // below.
    const std::string before = ReadWholeFile(history);
    const Finished run = RunChild(program, InFolder(folder, args, kVirtualClock));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadingLines(run.out).size(), static_cast<std::size_t>(kDemoSensors));
    EXPECT_NE(
        run.err.find("history file '" + history + "' refused: it cannot be written (read-only)"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(ReadWholeFile(history), before);
    EXPECT_FALSE(std::filesystem::exists(history + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(history + "-shm"));
}

// Both signals ask for an orderly end, in contrast to the kill above: the pass under way is
// finished, stored and printed before the program exits with 0.
TEST(HeadlessRun, EndsOnSigtermOrSigintWithExitZeroAndTheLastPassCommitted) {
    for (int signal : {SIGTERM, SIGINT}) {
        ScratchFolder folder;
        const std::string history = folder.File("h.sqlite");
        ChildProcess child(kSensor,
                           InFolder(folder, {"--headless", "--history", history}, kVirtualClock));
        // 2 * 11 + 1 = 23 lines, so the third pass has begun to print when the signal is sent.
        ASSERT_TRUE(WaitForLines(child, 2 * kDemoSensors + 1));
        child.Signal(signal);
        const Finished done = child.Wait(20);
        ASSERT_FALSE(done.timedOut);
        EXPECT_EQ(done.status, 0) << done.err;
        const std::size_t printed = ReadingLines(done.out).size();
        EXPECT_EQ(printed % kDemoSensors, 0u) << "it stopped inside a pass";
        // Exact here, where the kill test allows more rows than lines: after an orderly end no
        // committed pass may be left unprinted.
        EXPECT_EQ(QueryCount(history, "SELECT count(*) FROM readings"),
                  static_cast<long long>(printed));
        EXPECT_EQ(IntegrityCheck(history), "ok");
    }
}

// The port setting "1,5" makes the start-up fail. The arguments themselves are well formed, so the
// status is 1 and not 2.
TEST(HeadlessRun, AFailedStartUpCheckEndsWithExitOneAndNoPass) {
    ScratchFolder folder;
    const Finished run =
        RunToEnd(kSensor, {"--headless", "--no-history", "--port", "1,5"}, folder, kVirtualClock);
    EXPECT_EQ(run.status, 1);
    // Stdout carries the readings, so an empty one shows that no pass was run; both messages are
    // expected on stderr.
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(
        run.err.find("tressel-sensor: ERROR, Could not read the Puckle-ZOLT Version strings!"),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("tressel-sensor: Tressel Net not successfuly setup, end program."),
              std::string::npos)
        << run.err;
}

} // namespace
