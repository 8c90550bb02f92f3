// The full /api/readings answer as it is made: from a sound file it ends as a closed array; from
// one damaged after the answer started it ends with an error (the connection is cut), never
// with the closing bracket, and the reason is said.
#include "history/history_reader.h"
#include "history/history_store.h"
#include "tests/support/pass_feed.h"
#include "tests/support/scratch_folder.h"
#include "web/readings_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The store closes when this returns, which the caller relies on: it wants the readings in the
// main file and not in a write-ahead log.
void WriteReadings(const std::string& path, int count) {
    std::string error;
    auto store = HistoryStore::Open(path, 36500, &error);
    ASSERT_NE(store, nullptr) << error;
    for (int i = 0; i < count; ++i) {
        Reading reading;
        reading.timeMs = 1'700'000'000'000 + i * 1000LL;
        reading.clusterId = "2A";
        reading.sensorKey = "boiler";
        reading.description = "boiler room";
        reading.rom = "5A0000000012AB28";
        reading.values = {{"temperature", 20 + i % 40 / 16.0, "°C"}};
        Feed(*store).Accept(reading);
        // A pass ends after every 500 readings, so 20000 readings are handed over in 40 passes and
        // not in one.
        if (i % 500 == 499) {
            Feed(*store).PassEnded(reading.timeMs);
        }
    }
    Feed(*store).PassEnded(1'700'000'000'000 + count * 1000LL);
}

// Everything after the first page of the file turned to 0xFF.
void Damage(const std::string& path) {
    // The file must be longer than 4096 bytes, or the subtraction below wraps round. Its length
    // stays the same; only the content changes.
    const auto size = std::filesystem::file_size(path);
    // Opening for both in and out keeps the existing content; out alone would empty the file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(4096);
    const std::string garbage(size - 4096, '\xFF');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

TEST(ReadingsStream, EndsClosedFromASoundFileAndCutWhenTheFileFailsMidway) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged after the start" : "sound");
        ScratchFolder folder("tressel-readings-stream");
        const std::string path = folder.File("history.sqlite");
        WriteReadings(path, 20000);
        // SQLite reads newer pages from the log before the main file, so with a filled log the
        // damage could go unnoticed.
        ASSERT_FALSE(std::filesystem::exists(path + "-wal") &&
                     std::filesystem::file_size(path + "-wal") > 0)
            << "the readings are to be in the file itself";
        std::string error;
        auto reader = HistoryReader::Open(path, &error);
        ASSERT_NE(reader, nullptr) << error;
        auto cursor = reader->Readings({}, &error);
        ASSERT_NE(cursor, nullptr) << error;
        std::string said;
        // The stream takes over both reader and cursor. The callback writes to said, which is
        // declared earlier and so outlives the stream.
        ReadingsStream stream(std::move(reader), std::move(cursor),
                              [&](const std::string& why) { said = why; });
        // Priming comes before the damage, so the answer has already begun from a sound file and
        // the failure falls in the middle of it.
        ASSERT_TRUE(stream.Prime(4096)) << stream.Error();
        if (damaged) {
            Damage(path);
        }
        std::string answer;
        char block[65536];
        long n = 0;
        // Read gives the number of bytes put in the block, 0 at the end and -1 on an error. The
        // limit on rounds stops an endless stream from hanging the test; n is then still positive
        // and fails either check below.
        for (int i = 0; i < 10000 && (n = stream.Read(block, sizeof block)) > 0; ++i) {
            answer.append(block, static_cast<std::size_t>(n));
        }
        if (damaged) {
            EXPECT_EQ(n, -1);
            EXPECT_EQ(answer.find("\n]\n"), std::string::npos) << "a part ended as the whole";
            EXPECT_FALSE(said.empty());
        } else {
            EXPECT_EQ(n, 0);
            ASSERT_GT(answer.size(), 3u);
            // Searching backwards from position 0 can match only at the start, so this is a
            // starts-with test.
            EXPECT_EQ(answer.rfind("[\n{", 0), 0u);
            EXPECT_EQ(answer.substr(answer.size() - 3), "\n]\n");
            // "[", a line a reading, "]".
            EXPECT_EQ(std::count(answer.begin(), answer.end(), '\n'), 20000 + 2);
            EXPECT_TRUE(said.empty()) << said;
        }
    }
}

} // namespace
