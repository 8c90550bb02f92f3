// One history file shared by processes, on real SQLite files: two writers lose nothing and keep
// the log bounded, two processes may create a new file at the same moment, an open waits out
// another's write, a pass that finds the file locked is held for the next, and the whole file is
// checked when a monitor did not close it (or its check is due) and then refused when damaged.
#include "history/history_store.h"
#include "tests/support/pass_feed.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

constexpr std::int64_t kStart = 1709280000000;

class SharedStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = std::filesystem::temp_directory_path() / "tressel-shared-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string File(const char* name) const { return folder_ + "/" + name; }
    std::string folder_;
};

Reading Make(const std::string& key, std::int64_t timeMs, double value) {
    Reading r;
    r.timeMs = timeMs;
    r.clusterId = "44454D4F01";
    r.clusterRev = 1;
    r.sensorKey = key;
    r.description = "wall";
    r.kind = ReadingKind::Temperature;
    r.values = {{"temperature", value, "°C"}};
    return r;
}

long long Count(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

using Clock = std::chrono::steady_clock;

// Runs `work` in a child process; the child's exit status is `work`'s result (0 good).
pid_t Spawn(const std::function<int()>& work) {
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(work());
    }
    return pid;
}

int WaitFor(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Writes `passes` passes of `sensors` readings under keys "<prefix>-<n>", starting at `at`; 0 when
// the store opened and held nothing back at the end.
int WritePasses(const std::string& path, const std::string& prefix, int passes, int sensors,
                int checkpointPages, Clock::time_point at) {
    std::this_thread::sleep_until(at);
    std::string error;
    auto store = HistoryStore::Open(path, kDefaultKeepDays, &error, checkpointPages);
    if (!store) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    store->SetErrorReport([](const std::string&) {});
    for (int pass = 0; pass < passes; ++pass) {
        for (int sensor = 0; sensor < sensors; ++sensor) {
            Feed(*store).Accept(
                Make(prefix + "-" + std::to_string(sensor), kStart + pass * 100, pass + 0.25));
        }
        Feed(*store).PassEnded(kStart + pass * 100);
        // A fast run: passes back to back with a little scan work between them.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return 0;
}

// The fault this guards: a writer whose look-up statement kept its read snapshot could not start
// a transaction again once the other had written, and never wrote again; the log, never
// checkpointed to its end, grew by hundreds of megabytes.
TEST_F(SharedStoreTest, TwoWritersLoseNothingAndTheLogStaysUnderItsBound) {
    const std::string path = File("h.sqlite");
    constexpr int kPasses = 1500;
    constexpr int kSensors = 12;
    constexpr int kPages = 64;
    const auto at = Clock::now() + std::chrono::milliseconds(100);
    const pid_t other =
        Spawn([&] { return WritePasses(path, "b", kPasses, kSensors, kPages, at); });
    ASSERT_GT(other, 0);
    std::uintmax_t largestLog = 0;
    int otherStatus = -1;
    // Watches the log's size until the other writer ends (and reaps it).
    std::thread watch([&] {
        int status = 0;
        while (waitpid(other, &status, WNOHANG) == 0) {
            std::error_code missing;
            const std::uintmax_t size = std::filesystem::file_size(path + "-wal", missing);
            if (!missing) {
                largestLog = std::max(largestLog, size);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        otherStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    });
    const int mine = WritePasses(path, "a", kPasses, kSensors, kPages, at);
    watch.join();
    EXPECT_EQ(otherStatus, 0);
    EXPECT_EQ(mine, 0);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM readings r JOIN sensors s ON r.sensor = s.id "
                          "WHERE s.key LIKE 'a-%'"),
              kPasses * kSensors);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM readings r JOIN sensors s ON r.sensor = s.id "
                          "WHERE s.key LIKE 'b-%'"),
              kPasses * kSensors);
    // The hard limit, and as much again for what the writers put in while the truncating
    // checkpoint waited for its turn.
    const std::uintmax_t bound = 2u * kWalHardLimitFactor * kPages * 4096u;
    EXPECT_LE(largestLog, bound);
    EXPECT_GT(largestLog, 0u) << "the log was never seen: the watch saw nothing";
}

TEST_F(SharedStoreTest, TwoProcessesCreatingOneNewFileAtOnceBothUseIt) {
    for (int round = 0; round < 10; ++round) {
        const std::string path = File(("new" + std::to_string(round) + ".sqlite").c_str());
        const auto at = Clock::now() + std::chrono::milliseconds(30);
        const pid_t other = Spawn([&] { return WritePasses(path, "b", 3, 2, 1000, at); });
        ASSERT_GT(other, 0);
        EXPECT_EQ(WritePasses(path, "a", 3, 2, 1000, at), 0) << round;
        EXPECT_EQ(WaitFor(other), 0) << round;
        EXPECT_EQ(Count(path, "SELECT count(*) FROM readings"), 12) << round;
    }
}

TEST_F(SharedStoreTest, APassThatFindsTheFileLockedIsHeldAndWrittenWithTheNext) {
    const std::string path = File("h.sqlite");
    std::string error;
    auto store = HistoryStore::Open(path, kDefaultKeepDays, &error);
    ASSERT_NE(store, nullptr) << error;
    std::vector<std::string> lines;
    store->SetErrorReport([&](const std::string& line) { lines.push_back(line); });

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    Feed(*store).Accept(Make("k-1", kStart, 1));
    const auto before = Clock::now();
    Feed(*store).PassEnded(kStart);
    // The wait for the lock is the pass's short one, not start-up's seconds.
    EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(1000));
    EXPECT_EQ(store->ReadingsHeld(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("database is locked"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("kept and written with the next"), std::string::npos) << lines[0];
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    Feed(*store).Accept(Make("k-1", kStart + 100, 2));
    Feed(*store).PassEnded(kStart + 100);
    EXPECT_EQ(store->ReadingsHeld(), 0u);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM readings"), 2);
    EXPECT_EQ(Count(path, "SELECT min(value) FROM readings"), 1);
}

// A stop's first step: the pass held for the lock is written while the store is still open, so
// a publisher that drains next finds it stored (it was sent only at the next start before).
TEST_F(SharedStoreTest, AHeldPassIsWrittenAtOnceWhenAStopAsksBeforeTheStoreCloses) {
    const std::string path = File("h.sqlite");
    std::string error;
    auto store = HistoryStore::Open(path, kDefaultKeepDays, &error);
    ASSERT_NE(store, nullptr) << error;
    store->SetErrorReport([](const std::string&) {});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    Feed(*store).Accept(Make("k-1", kStart, 1));
    Feed(*store).PassEnded(kStart);
    ASSERT_EQ(store->ReadingsHeld(), 1u);
    // The other writer lets go while the stop waits for it.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    EXPECT_TRUE(store->WriteHeldNow());
    release.join();
    sqlite3_close(other);
    EXPECT_EQ(store->ReadingsHeld(), 0u);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM readings"), 1);
}

// Another process holds a write transaction far longer than a pass waits (a monitor creating the
// file, migrating it, or writing a large pass on a slow disk) while this one opens the file: the
// open waits for it, as start-up may, and is never refused for the lock, which would lose every
// reading of the run.
TEST_F(SharedStoreTest, AnOpenWaitsOutAnotherProcesssLongWriteInsteadOfRefusingTheFile) {
    struct Case {
        const char* name;
        // Run on a closed store of the current layout to bring it into the state wanted.
        const char* prepare;
    };
    const Case cases[] = {
        // The moment between a new file's creation and its switch to the write-ahead log: this
        // open must switch it itself while the other holds the write lock.
        {.name = "created, not yet in WAL mode", .prepare = "PRAGMA journal_mode=DELETE"},
        {.name = "in WAL mode", .prepare = ""},
        {.name = "of an older layout, in WAL mode",
         .prepare = "DROP TABLE alarms; PRAGMA user_version=1"},
    };
    constexpr auto kHeld = std::chrono::milliseconds(400);
    static_assert(kHeld > std::chrono::milliseconds(kPassBusyMs) * 10);
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File(("busy" + std::to_string(round++) + ".sqlite").c_str());
        {
            std::string error;
            ASSERT_NE(HistoryStore::Open(path, kDefaultKeepDays, &error), nullptr) << error;
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, c.prepare, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t holder = Spawn([&] {
            close(ready[0]);
            sqlite3* db = nullptr;
            if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
                return 1;
            }
            const char byte = 1;
            if (write(ready[1], &byte, 1) != 1) {
                return 1;
            }
            std::this_thread::sleep_for(kHeld);
            const bool committed =
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_close(db);
            return committed ? 0 : 1;
        });
        ASSERT_GT(holder, 0);
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the other process never took the lock";
        close(ready[0]);

        std::string error;
        auto store = HistoryStore::Open(path, kDefaultKeepDays, &error);
        ASSERT_NE(store, nullptr) << error;
        EXPECT_EQ(WaitFor(holder), 0);
        store->SetErrorReport([](const std::string&) {});
        store->WaitForCheck();
        Feed(*store).Accept(Make("k-1", kStart, 1));
        Feed(*store).PassEnded(kStart);
        EXPECT_EQ(store->ReadingsHeld(), 0u);
        store.reset();
        EXPECT_EQ(Count(path, "SELECT count(*) FROM readings"), 1);
    }
}

// Twenty passes of three sensors, written and closed cleanly.
void WriteTwentyPasses(const std::string& path) {
    std::string error;
    auto store = HistoryStore::Open(path, kDefaultKeepDays, &error);
    ASSERT_NE(store, nullptr) << error;
    for (int pass = 0; pass < 20; ++pass) {
        for (int sensor = 0; sensor < 3; ++sensor) {
            Feed(*store).Accept(Make("k-" + std::to_string(sensor), kStart + pass * 100, pass));
        }
        Feed(*store).PassEnded(kStart + pass * 100);
    }
}

// A monitor killed after it wrote: its store is never closed.
void WriteAndDie(const std::string& path) {
    const pid_t child = Spawn([&] {
        std::string error;
        auto store = HistoryStore::Open(path, kDefaultKeepDays, &error);
        if (!store) {
            return 1;
        }
        Feed(*store).Accept(Make("k-0", kStart + 5000, 1));
        Feed(*store).PassEnded(kStart + 5000);
        kill(getpid(), SIGKILL);
        return 1;
    });
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

bool RunSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    const bool ran = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                     sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ran;
}

// The last byte of the readings_by_sensor index's only page (the row id of its first entry)
// changed, with every page in the file itself.
void DamageTheIndex(const std::string& path) {
    ASSERT_TRUE(RunSql(path, "PRAGMA wal_checkpoint(TRUNCATE)"));
    const long long root =
        Count(path, "SELECT rootpage FROM sqlite_schema WHERE name = 'readings_by_sensor'");
    ASSERT_GT(root, 1);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(root * 4096 - 1);
    char byte = 0;
    file.get(byte);
    file.seekp(root * 4096 - 1);
    file.put(static_cast<char>(byte ^ 1));
}

std::string DaysFromNowMs(double days) {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return std::to_string(now + static_cast<std::int64_t>(days * 24 * 3600 * 1000));
}

// The whole file is read before the first write when there is reason to doubt it, and then a
// file whose index lost a row is refused in one line with nothing of the held passes in it.
// Closed cleanly and checked lately, it is not read whole: such damage, done while no monitor had
// the file open, waits for the periodic check (what the cheap look at open cannot see).
TEST_F(SharedStoreTest, TheWholeFileIsCheckedWhenThereIsReasonToDoubtItAndDamageIsRefused) {
    const std::string lastWeek =
        "UPDATE store_checks SET checked_ms = " + DaysFromNowMs(-kWholeFileCheckDays - 1);
    const std::string tomorrow = "UPDATE store_checks SET checked_ms = " + DaysFromNowMs(2);
    const std::string inAnHour = "UPDATE store_checks SET checked_ms = " + DaysFromNowMs(1.0 / 24);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> after;
        WholeFileCheck expected;
    };
    const Case cases[] = {
        {.name = "a monitor was killed while it had the file open",
         .after = WriteAndDie,
         .expected = WholeFileCheck::NotClosedCleanly},
        {.name = "the last check is older than the period",
         .after = [&](const std::string& path) { ASSERT_TRUE(RunSql(path, lastWeek.c_str())); },
         .expected = WholeFileCheck::Due},
        {.name = "the last check is in the future (the clock was set back)",
         .after = [&](const std::string& path) { ASSERT_TRUE(RunSql(path, tomorrow.c_str())); },
         .expected = WholeFileCheck::Due},
        {.name = "the last check is less than a day in the future",
         .after = [&](const std::string& path) { ASSERT_TRUE(RunSql(path, inAnHour.c_str())); },
         .expected = WholeFileCheck::Due},
        // As a store an older version wrote is after its layout step (which writes: a damaged
        // file of an older version is refused, but not left byte for byte).
        {.name = "never checked",
         .after =
             [](const std::string& path) { ASSERT_TRUE(RunSql(path, "DELETE FROM store_checks")); },
         .expected = WholeFileCheck::NeverChecked},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File(("h" + std::to_string(round++) + ".sqlite").c_str());
        WriteTwentyPasses(path);
        c.after(path);
        // Opened once sound: the check runs, passes, and the next open of the clean store (the
        // check recorded, the killed monitor's mark cleared) reads nothing whole.
        const std::string sound = path + ".sound";
        std::filesystem::copy_file(path, sound);
        // A killed monitor's last passes are still in the log.
        if (std::filesystem::exists(path + "-wal")) {
            std::filesystem::copy_file(path + "-wal", sound + "-wal");
        }
        {
            std::string error;
            auto store = HistoryStore::Open(sound, kDefaultKeepDays, &error);
            ASSERT_NE(store, nullptr) << error;
            EXPECT_EQ(store->WholeFileCheckAtOpen(), c.expected);
            store->WaitForCheck();
            Feed(*store).Accept(Make("k-0", kStart + 9000, 1));
            Feed(*store).PassEnded(kStart + 9000);
            EXPECT_FALSE(store->Refused());
            EXPECT_EQ(store->ReadingsHeld(), 0u);
        }
        {
            std::string error;
            auto store = HistoryStore::Open(sound, kDefaultKeepDays, &error);
            ASSERT_NE(store, nullptr) << error;
            EXPECT_EQ(store->WholeFileCheckAtOpen(), WholeFileCheck::None);
        }

        DamageTheIndex(path);
        const std::string damaged = Bytes(path);
        std::string error;
        auto store = HistoryStore::Open(path, kDefaultKeepDays, &error);
        ASSERT_NE(store, nullptr) << "the open itself reads only the header: " << error;
        EXPECT_EQ(store->WholeFileCheckAtOpen(), c.expected);
        std::vector<std::string> lines;
        store->SetErrorReport([&](const std::string& line) { lines.push_back(line); });
        for (int pass = 0; pass < 200 && !store->Refused(); ++pass) {
            Feed(*store).Accept(Make("k-0", kStart + 10000 + pass, 1));
            Feed(*store).PassEnded(kStart + 10000 + pass);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(store->Refused());
        store.reset();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("refused: damaged (row"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("missing from index readings_by_sensor"), std::string::npos);
        EXPECT_TRUE(Bytes(path) == damaged) << "the damaged file was written into";
    }
}

// No reason to doubt: a new file, and a file closed cleanly, or held open by another monitor that
// is still running (its mark is not taken for one left by a crash), is not read whole.
TEST_F(SharedStoreTest, NoWholeFileCheckForANewFileOrOneClosedCleanlyOrStillOpenElsewhere) {
    const std::string path = File("h.sqlite");
    std::string error;
    {
        auto created = HistoryStore::Open(path, kDefaultKeepDays, &error);
        ASSERT_NE(created, nullptr) << error;
        EXPECT_EQ(created->WholeFileCheckAtOpen(), WholeFileCheck::NewFile);
        Feed(*created).Accept(Make("k-0", kStart, 1));
        Feed(*created).PassEnded(kStart);
    }
    auto first = HistoryStore::Open(path, kDefaultKeepDays, &error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(first->WholeFileCheckAtOpen(), WholeFileCheck::None);
    Feed(*first).Accept(Make("k-0", kStart + 100, 1));
    Feed(*first).PassEnded(kStart + 100);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM store_sessions"), 1);
    auto second = HistoryStore::Open(path, kDefaultKeepDays, &error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_EQ(second->WholeFileCheckAtOpen(), WholeFileCheck::None);
    Feed(*second).Accept(Make("k-1", kStart + 100, 1));
    Feed(*second).PassEnded(kStart + 100);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM store_sessions"), 2);
    first.reset();
    second.reset();
    EXPECT_EQ(Count(path, "SELECT count(*) FROM store_sessions"), 0) << "a clean stop clears";
    EXPECT_EQ(Count(path, "SELECT count(*) FROM readings"), 3);
}

// A store closed cleanly and checked lately is not read whole; a write that then meets a damaged
// page refuses it as the check would, once, and writes nothing more into it.
TEST_F(SharedStoreTest, AWriteThatMeetsADamagedPageRefusesTheStore) {
    const std::string path = File("h.sqlite");
    WriteTwentyPasses(path);
    const long long root =
        Count(path, "SELECT rootpage FROM sqlite_schema WHERE name = 'readings'");
    ASSERT_GT(root, 1);
    {
        // The page type of the readings table's root: no b-tree page has it.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp((root - 1) * 4096);
        file.put('\x7F');
    }
    const std::string damaged = Bytes(path);
    std::string error;
    auto store = HistoryStore::Open(path, kDefaultKeepDays, &error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_EQ(store->WholeFileCheckAtOpen(), WholeFileCheck::None);
    std::vector<std::string> lines;
    store->SetErrorReport([&](const std::string& line) { lines.push_back(line); });
    for (int pass = 0; pass < 3; ++pass) {
        Feed(*store).Accept(Make("k-0", kStart + 10000 + pass, 1));
        Feed(*store).PassEnded(kStart + 10000 + pass);
    }
    EXPECT_TRUE(store->Refused());
    EXPECT_EQ(store->ReadingsHeld(), 0u);
    store.reset();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("refused: damaged (database disk image is malformed); scanning goes "
                            "on without history"),
              std::string::npos)
        << lines[0];
    EXPECT_TRUE(Bytes(path) == damaged) << "the damaged file was written into";
}

// A copy cut short is refused at the open itself, by the cheap look at its length.
TEST_F(SharedStoreTest, AFileShorterThanItsPagesIsRefusedAtOpen) {
    const std::string path = File("h.sqlite");
    WriteTwentyPasses(path);
    const std::uintmax_t size = std::filesystem::file_size(path);
    ASSERT_GT(size, 3u * 4096u);
    std::filesystem::resize_file(path, size - 4096);
    const std::string cut = Bytes(path);
    std::string error;
    EXPECT_EQ(HistoryStore::Open(path, kDefaultKeepDays, &error), nullptr);
    EXPECT_NE(error.find("refused: database disk image is malformed"), std::string::npos) << error;
    EXPECT_TRUE(Bytes(path) == cut);
}

} // namespace
