// The delivery mark in the store: readings noted per publisher, read back in order a bounded
// batch at a time, trimmed as acknowledged, kept apart between publishers sharing one file; and
// a file of the layout before it gains the table without losing a row.
#include "history/delivery_pending.h"
#include "history/history_reader.h"
#include "history/history_schema.h"
#include "history/history_store.h"
#include "tests/support/pass_feed.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr std::int64_t kStart = 1709280000000; // 2024-03-01T08:00:00Z

Reading Numbered(const std::string& key, int index) {
    Reading r;
    r.timeMs = kStart + index * 1000LL;
    r.clusterId = "44454D4F01";
    r.clusterRev = 2;
    r.sensorKey = key;
    r.description = "Wall";
    r.rom = "D6000000004711A2";
    r.kind = ReadingKind::Temperature;
    r.values = {{"temperature", static_cast<double>(index),
                 "\xC2\xB0"
                 "C"}};
    return r;
}

// A pass of `count` readings of `key`, numbered from `first`.
void WritePass(HistoryStore& store, const std::string& key, int first, int count) {
    for (int i = first; i < first + count; ++i) {
        Feed(store).Accept(Numbered(key, i));
    }
    Feed(store).PassEnded(kStart + (first + count) * 1000LL);
    // A pass that met the other store's write (or its log checkpoint) is held for the next.
    for (int retry = 0; retry < 200 && store.ReadingsHeld() > 0; ++retry) {
        usleep(10 * 1000);
        Feed(store).PassEnded(kStart + (first + count) * 1000LL);
    }
    ASSERT_EQ(store.ReadingsHeld(), 0u);
}

std::vector<int> Numbers(const std::vector<StoredReading>& readings) {
    std::vector<int> numbers;
    for (const StoredReading& stored : readings) {
        numbers.push_back(static_cast<int>(stored.reading.values.at(0).value));
    }
    return numbers;
}

std::vector<int> Range(int first, int last) {
    std::vector<int> numbers;
    for (int i = first; i <= last; ++i) {
        numbers.push_back(i);
    }
    return numbers;
}

long long Count(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    long long count = -1;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        count = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

// Two monitors on one store, their passes interleaved, one of them publishing under two keys
// over time: each publisher reads only its own readings, oldest first, in batches no larger
// than asked, and what it acknowledged never comes again, also to a fresh connection (a
// restart).
TEST(DeliveryPending, EachPublisherReadsItsOwnReadingsInOrderAndAcknowledgedOnesNeverAgain) {
    ScratchFolder scratch("tressel-delivery");
    const std::string path = scratch.File("h.sqlite");
    std::string error;
    auto first = HistoryStore::Open(path, kDefaultKeepDays, &error);
    ASSERT_NE(first, nullptr) << error;
    auto second = HistoryStore::Open(path, kDefaultKeepDays, &error);
    ASSERT_NE(second, nullptr) << error;
    WritePass(*first, "a", 0, 3); // before publishing: never offered
    ASSERT_TRUE(first->NoteDeliveriesFor("mqtt://b:1883/tressel/one"));
    ASSERT_TRUE(second->NoteDeliveriesFor("mqtt://b:1883/tressel/two"));
    WritePass(*first, "a", 3, 4);
    WritePass(*second, "b", 100, 2);
    WritePass(*first, "a", 7, 3);
    WritePass(*first, "a", 10, 2);

    auto one = DeliveryOutbox::Open(path, "mqtt://b:1883/tressel/one", &error);
    ASSERT_NE(one, nullptr) << error;
    auto two = DeliveryOutbox::Open(path, "mqtt://b:1883/tressel/two", &error);
    ASSERT_NE(two, nullptr) << error;
    auto stranger = DeliveryOutbox::Open(path, "mqtt://other:1883/tressel/one", &error);
    ASSERT_NE(stranger, nullptr) << error;

    std::vector<StoredReading> batch;
    std::int64_t lastPending = 0;
    ASSERT_TRUE(one->Next(0, 5, &batch, &lastPending, &error)) << error;
    EXPECT_EQ(Numbers(batch), Range(3, 7)) << "across the other monitor's pass, in order";
    ASSERT_TRUE(one->Next(batch.back().id, 100, &batch, &lastPending, &error)) << error;
    EXPECT_EQ(Numbers(batch), Range(8, 11));
    EXPECT_EQ(lastPending, batch.back().id);
    const Reading& read = batch.back().reading;
    const Reading written = Numbered("a", 11);
    EXPECT_EQ(read.sensorKey, written.sensorKey);
    EXPECT_EQ(read.timeMs, written.timeMs);
    EXPECT_EQ(read.clusterRev, written.clusterRev);
    EXPECT_EQ(read.rom, written.rom);
    EXPECT_EQ(read.values.at(0).unit, written.values.at(0).unit);

    ASSERT_TRUE(two->Next(0, 100, &batch, &lastPending, &error)) << error;
    EXPECT_EQ(Numbers(batch), Range(100, 101));
    ASSERT_TRUE(stranger->Next(0, 100, &batch, &lastPending, &error)) << error;
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(lastPending, 0);

    // Acknowledged through reading 8; a restart starts after it.
    ASSERT_TRUE(one->Next(0, 6, &batch, &lastPending, &error)) << error;
    ASSERT_TRUE(one->Acknowledge(batch.back().id, &error)) << error;
    one = DeliveryOutbox::Open(path, "mqtt://b:1883/tressel/one", &error);
    ASSERT_NE(one, nullptr) << error;
    ASSERT_TRUE(one->Next(0, 100, &batch, &lastPending, &error)) << error;
    EXPECT_EQ(Numbers(batch), Range(9, 11));
    ASSERT_TRUE(two->Next(0, 100, &batch, &lastPending, &error)) << error;
    EXPECT_EQ(Numbers(batch), Range(100, 101)) << "the other publisher's mark is its own";

    // Everything acknowledged: nothing is left, and no range stays behind.
    ASSERT_TRUE(one->Next(0, 100, &batch, &lastPending, &error)) << error;
    ASSERT_TRUE(one->Acknowledge(lastPending, &error)) << error;
    ASSERT_TRUE(one->Next(0, 100, &batch, &lastPending, &error)) << error;
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(Count(path, "SELECT count(*) FROM delivery_pending WHERE publisher LIKE '%one'"), 0);
    WritePass(*first, "a", 12, 1);
    ASSERT_TRUE(one->Next(0, 100, &batch, &lastPending, &error)) << error;
    EXPECT_EQ(Numbers(batch), Range(12, 12));
}

// One monitor with two pushing outputs: each has a mark of its own over the same readings, one
// acknowledging moves only its own, and a new key for one output (its settings changed) leaves
// the other's noting as it was.
TEST(DeliveryPending, EachOutputOfOneMonitorKeepsItsOwnMark) {
    ScratchFolder scratch("tressel-delivery");
    const std::string path = scratch.File("h.sqlite");
    std::string error;
    auto store = HistoryStore::Open(path, kDefaultKeepDays, &error);
    ASSERT_NE(store, nullptr) << error;
    ASSERT_TRUE(store->NoteDeliveriesFor("mqtt://b:1883/tressel/one"));
    ASSERT_TRUE(store->NoteDeliveriesFor("remote_write", "remote_write http://r/api/v1/write"));
    WritePass(*store, "a", 0, 3);
    auto mqtt = DeliveryOutbox::Open(path, "mqtt://b:1883/tressel/one", &error);
    auto push = DeliveryOutbox::Open(path, "remote_write http://r/api/v1/write", &error);
    ASSERT_TRUE(mqtt && push) << error;
    std::vector<StoredReading> batch;
    std::int64_t lastPending = 0;
    ASSERT_TRUE(mqtt->Next(0, 100, &batch, &lastPending, &error)) << error;
    EXPECT_EQ(Numbers(batch), Range(0, 2));
    ASSERT_TRUE(mqtt->Acknowledge(lastPending, &error)) << error;

    ASSERT_TRUE(store->NoteDeliveriesFor("mqtt://b:1883/tressel/renamed"));
    WritePass(*store, "a", 3, 2);
    ASSERT_TRUE(push->Next(0, 100, &batch, &lastPending, &error)) << error;
    EXPECT_EQ(Numbers(batch), Range(0, 4)) << "the other output's acknowledgement is not its own";
    ASSERT_TRUE(mqtt->Next(0, 100, &batch, &lastPending, &error)) << error;
    EXPECT_TRUE(batch.empty()) << "the old key is no longer noted";
    auto renamed = DeliveryOutbox::Open(path, "mqtt://b:1883/tressel/renamed", &error);
    ASSERT_NE(renamed, nullptr) << error;
    ASSERT_TRUE(renamed->Next(0, 100, &batch, &lastPending, &error)) << error;
    EXPECT_EQ(Numbers(batch), Range(3, 4));
}

// One writer's passes make one range, not one per pass; readings deleted by retention before
// they were sent are skipped: the batch is empty and the range's end says how far to mark.
TEST(DeliveryPending, OneWriterKeepsOneRangeAndReadingsGoneByRetentionAreSkipped) {
    ScratchFolder scratch("tressel-delivery");
    const std::string path = scratch.File("h.sqlite");
    std::string error;
    auto store = HistoryStore::Open(path, 1, &error);
    ASSERT_NE(store, nullptr) << error;
    ASSERT_TRUE(store->NoteDeliveriesFor("p"));
    for (int pass = 0; pass < 5; ++pass) {
        WritePass(*store, "a", pass * 2, 2);
    }
    EXPECT_EQ(Count(path, "SELECT count(*) FROM delivery_pending"), 1);
    // Far later, with nothing noted (another program): retention takes the old readings.
    ASSERT_TRUE(store->NoteDeliveriesFor("q"));
    const std::int64_t later = kStart + 10LL * 24 * 3600 * 1000;
    Reading late = Numbered("a", 0);
    late.timeMs = later;
    Feed(*store).Accept(late);
    Feed(*store).PassEnded(later);
    ASSERT_EQ(Count(path, "SELECT count(*) FROM readings WHERE time_ms < " + std::to_string(later)),
              0);
    auto outbox = DeliveryOutbox::Open(path, "p", &error);
    ASSERT_NE(outbox, nullptr) << error;
    std::vector<StoredReading> batch;
    std::int64_t lastPending = 0;
    ASSERT_TRUE(outbox->Next(0, 100, &batch, &lastPending, &error)) << error;
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(lastPending, 10);
}

// A file of the layout before the mark (made here as that program made it, with readings and
// alarms) is brought up to date on open: every row is still there, the mark's table is new and
// empty, and the next pass goes in beside the old ones.
TEST(DeliveryPending, AFileOfThePreviousLayoutGainsTheTableWithoutLosingARow) {
    ScratchFolder scratch("tressel-delivery");
    const std::string path = scratch.File("v2.sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char* previousLayout =
        "CREATE TABLE sensors (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, kind TEXT NOT "
        "NULL, description TEXT NOT NULL, cluster_id TEXT NOT NULL, rom TEXT NOT NULL, "
        "value_name TEXT, unit TEXT);"
        "CREATE TABLE readings (id INTEGER PRIMARY KEY, sensor INTEGER NOT NULL REFERENCES "
        "sensors(id), time_ms INTEGER NOT NULL, cluster_rev INTEGER NOT NULL, status INTEGER NOT "
        "NULL, value REAL, detail TEXT, reason TEXT);"
        "CREATE INDEX readings_by_sensor ON readings(sensor, time_ms);"
        "CREATE INDEX readings_by_time ON readings(time_ms);"
        "CREATE TABLE alarms (id INTEGER PRIMARY KEY, sensor_key TEXT NOT NULL, time_ms INTEGER "
        "NOT NULL, condition TEXT NOT NULL, raised INTEGER NOT NULL, alarm_limit REAL NOT NULL, "
        "value REAL NOT NULL);"
        "CREATE INDEX alarms_by_time ON alarms(time_ms);"
        "INSERT INTO sensors VALUES (1, 'k-01-A', 'temperature', 'Wall', '44454D4F01', "
        "'D6000000004711A2', 'temperature', '°C');"
        "INSERT INTO readings VALUES (1, 1, 1709280000000, 2, 0, 21.5, NULL, NULL);"
        "INSERT INTO readings VALUES (2, 1, 1709280005000, 2, 1, NULL, NULL, 'no answer');"
        "INSERT INTO readings VALUES (3, 1, 1709280010000, 2, 0, 31.5, NULL, NULL);"
        "INSERT INTO alarms VALUES (1, 'k-01-A', 1709280010000, 'high', 1, 30, 31.5);"
        "PRAGMA application_id=1414681416; PRAGMA user_version=2;";
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db, previousLayout, nullptr, nullptr, &message), SQLITE_OK) << message;
    sqlite3_close(db);

    std::string error;
    {
        auto store = HistoryStore::Open(path, 36500, &error);
        ASSERT_NE(store, nullptr) << error;
        store->WaitForCheck();
        ASSERT_TRUE(store->NoteDeliveriesFor("p"));
        WritePass(*store, "k-01-A", 40, 1);
    }
    EXPECT_EQ(Count(path, "PRAGMA user_version"), kHistorySchemaVersion);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM readings"), 4);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM readings WHERE id <= 3 AND (id != 2 OR reason = "
                          "'no answer') AND (id = 2 OR value IN (21.5, 31.5))"),
              3);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM alarms"), 1);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM sensors"), 1);
    auto reader = HistoryReader::Open(path, &error);
    ASSERT_NE(reader, nullptr) << error;
    std::vector<AlarmEvent> events;
    ASSERT_TRUE(reader->Alarms(&events, &error)) << error;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value, 31.5);
    auto outbox = DeliveryOutbox::Open(path, "p", &error);
    ASSERT_NE(outbox, nullptr) << error;
    std::vector<StoredReading> batch;
    std::int64_t lastPending = 0;
    ASSERT_TRUE(outbox->Next(0, 100, &batch, &lastPending, &error)) << error;
    EXPECT_EQ(Numbers(batch), Range(40, 40)) << "only what was written while publishing";
}

} // namespace
