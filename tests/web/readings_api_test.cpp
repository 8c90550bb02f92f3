// /api/readings against a real history file, served by the web server in this process: the full
// answer is the history tool's export line for line (over several blocks, plain and chunked),
// and a step folds the readings into buckets with the right counts, extremes and means.
#include "core/utc_time.h"
#include "history/history_store.h"
#include "tests/support/pass_feed.h"
#include "tests/web/http_test_client.h"
#include "tests/web/running_monitor.h"
#include "web/web_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A whole minute, so that 10 s steps start on it (and 60 s ones do not: 20 s before it).
constexpr std::int64_t kT0 = 1'700'000'000'000;

// With a value the reading carries one temperature; without one it has no values at all, and is
// marked Failed with a reason. Description and reason hold quotes, and the description also a
// backslash and a non-ASCII letter, so an answer that escapes differently from the export shows up
// in the line comparison.
Reading Boiler(std::int64_t timeMs, std::optional<double> value) {
    Reading reading;
    reading.timeMs = timeMs;
    reading.clusterId = "2A";
    reading.clusterRev = 3;
    reading.sensorKey = "boiler";
    reading.description = "Kessel \"Süd\" \\ unten";
    reading.rom = "5A0000000012AB28";
    if (value) {
        reading.values = {{"temperature", *value, "°C"}};
    } else {
        reading.status = ReadingStatus::Failed;
        reading.reason = "no answer from \"5A0000000012AB28\"";
    }
    return reading;
}

// Only the key and description differ from Boiler; cluster and rom stay the same, so the sensor
// key alone must keep the two series apart.
Reading Flue(std::int64_t timeMs, double value) {
    Reading reading = Boiler(timeMs, value);
    reading.sensorKey = "flue";
    reading.description = "flue";
    return reading;
}

// One server and one writing store share a history file. The folder is declared first and so
// destroyed last, after the server and the store that use files in it.
struct Served {
    // The server starts before the store opens the file. A constructor cannot use ASSERT, which
    // returns from the function, so a failed open leaves store null and each test checks that
    // before it calls Write.
    Served() {
        WebServerSetup setup;
        setup.settings.enabled = true;
        setup.settings.address = "127.0.0.1";
        setup.historyPath = folder.File("history.sqlite");
        // A fixed clock, one hour after kT0, keeps the server's idea of now independent of when
        // the test runs.
        setup.now = [] { return kT0 + 3'600'000; };
        setup.logWriter = [](const std::string&) {};
        server = std::make_unique<WebServer>(setup);
        std::string error;
        EXPECT_TRUE(server->Start(&error)) << error;
        store = HistoryStore::Open(setup.historyPath, 36500, &error);
        EXPECT_NE(store, nullptr) << error;
    }
    // A pass a reading; the store is closed after, so every one is in the file when asked for.
    void Write(const std::vector<Reading>& readings) {
        for (const Reading& reading : readings) {
            Feed(*store).Accept(reading);
            Feed(*store).PassEnded(reading.timeMs);
        }
        // The store is null from here on, so Write can be called once per Served.
        store.reset();
    }
    // The query goes into the target as it stands, with no percent-encoding. A caller can
    // therefore slip in a second parameter, as the step test does with "10&step=20".
    HttpAnswer Ask(const std::string& query) const {
        return Get(server->Port(), "/api/readings?" + query);
    }

    ScratchFolder folder;
    std::unique_ptr<WebServer> server;
    std::unique_ptr<HistoryStore> store;
};

// The export lines a served array holds: "[", the readings each but the last with a comma, "]".
std::vector<std::string> ArrayLines(const std::string& body) {
    std::vector<std::string> lines = Lines(body);
    EXPECT_GE(lines.size(), 2u) << body.substr(0, 200);
    // A wrong shape is reported and gives an empty list, so the iterator arithmetic below runs
    // only when there are two bracket lines to drop.
    if (lines.size() < 2 || lines.front() != "[" || lines.back() != "]") {
        ADD_FAILURE() << "not an array a line a reading: " << body.substr(0, 200);
        return {};
    }
    lines = std::vector<std::string>(lines.begin() + 1, lines.end() - 1);
    // Written as i + 1 < size because size() - 1 would wrap round for an empty array. The last
    // line is left alone: a comma wrongly put there stays and makes the comparison with the export
    // fail.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].back(), ',') << i;
        lines[i].pop_back();
    }
    return lines;
}

// The body of a chunked answer, its chunks joined; nullopt when the framing is broken.
std::optional<std::string> Unchunked(const std::string& body) {
    std::string out;
    std::size_t at = 0;
    while (true) {
        const std::size_t lineEnd = body.find("\r\n", at);
        // A body cut off before its zero chunk ends up here: after the last whole chunk there is
        // no further CRLF to find, so a partial answer never passes as a complete one.
        if (lineEnd == std::string::npos) {
            return std::nullopt;
        }
        // Chunk sizes are hexadecimal: "1000" is 4096 bytes.
        const std::size_t size = std::stoul(body.substr(at, lineEnd - at), nullptr, 16);
        at = lineEnd + 2;
        if (size == 0) {
            return out;
        }
        // The data and its closing CRLF must both lie within the body. The length is tested first,
        // because compare throws when its start is past the end.
        if (at + size + 2 > body.size() || body.compare(at + size, 2, "\r\n") != 0) {
            return std::nullopt;
        }
        out.append(body, at, size);
        at += size + 2;
    }
}

TEST(ReadingsApi, TheFullAnswerIsTheExportOverManyBlocks) {
    Served s;
    ASSERT_NE(s.store, nullptr);
    // A few thousand readings of a description and a reason that need escaping: several blocks.
    std::vector<Reading> readings;
    // This makes 3000 boiler readings, one a second, and 600 flue readings.
    for (int second = 0; second < 3000; ++second) {
        const std::int64_t t = kT0 + second * 1000LL;
        // Every seventh reading from second 3 on (3, 10, 17) is a failure. The others step by
        // sixteenths from 20 to 23.0625, which are exact in binary and need at most four decimals:
        // second 20 gives 20 + 20 / 16 = 21.25.
        readings.push_back(
            Boiler(t, second % 7 == 3 ? std::nullopt : std::optional(20 + second % 50 / 16.0)));
        if (second % 5 == 0) {
            // The flue shares its timestamp with the boiler reading just added, so the two-sensor
            // case also compares the order of readings with equal times.
            readings.push_back(Flue(t, 70 + second % 9));
        }
    }
    s.Write(readings);
    struct Case {
        const char* what;
        std::string query;
        std::vector<std::string> exportArgs;
    };
    // Counted from kT0 (22:13:20) these are seconds 400 and 1600.5, so the middle range holds the
    // 1201 boiler readings from second 400 to second 1600.
    const std::string from = "2023-11-14T22:20:00Z", to = "2023-11-14T22:40:00.5Z";
    const Case cases[] = {
        {"one sensor, all of it", "sensor=boiler", {"--sensor", "boiler"}},
        {"a range in the middle",
         "sensor=boiler&from=" + from + "&to=" + to,
         {"--sensor", "boiler", "--from", from, "--to", to}},
        {"two sensors, by time",
         "sensor=boiler&sensor=flue&from=" + from,
         {"--sensor", "boiler", "--sensor", "flue", "--from", from}},
        {"a range with nothing in it",
         "sensor=boiler&from=2030-01-01",
         {"--sensor", "boiler", "--from", "2030-01-01"}},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = s.Ask(c.query);
        ASSERT_EQ(answer.status, 200) << c.what << ": " << answer.body;
        EXPECT_EQ(answer.Header("Content-Type"), "application/json") << c.what;
        // The export gets the same sensors and bounds as the query and reads the same file, so the
        // expected lines are not written out by hand. A range without readings must give no lines
        // on either side.
        const std::vector<std::string> exported =
            ExportLines(s.folder, s.folder.File("history.sqlite"), c.exportArgs);
        EXPECT_EQ(ArrayLines(answer.body), exported) << c.what;
    }
    const HttpAnswer all = s.Ask("sensor=boiler");
    // Guards the fixture: with a smaller answer the cases above would still pass but would no
    // longer cross block boundaries.
    ASSERT_GT(all.body.size(), 3 * kReadingsBlockBytes) << "the fixture fits in one block";

    // An HTTP/1.1 client gets the same bytes in chunks.
    const HttpAnswer chunked = SendRaw(
        "127.0.0.1", s.server->Port(),
        "GET /api/readings?sensor=boiler HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n");
    ASSERT_EQ(chunked.status, 200);
    EXPECT_EQ(chunked.Header("Transfer-Encoding"), "chunked");
    const std::optional<std::string> joined = Unchunked(chunked.body);
    ASSERT_TRUE(joined.has_value()) << "broken chunks";
    // Compared as bytes, not lines, so a byte lost or doubled where two chunks meet is caught as
    // well.
    EXPECT_EQ(*joined, all.body);

    // HEAD says the same status with no body; the bound still refuses before anything is sent.
    const HttpAnswer head =
        SendRaw("127.0.0.1", s.server->Port(), "HEAD /api/readings?sensor=boiler HTTP/1.0\r\n\r\n");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
}

// What one bucket of the answer should say; no value: every reading in it failed.
struct Bucket {
    // The start of the step on the clock, which can lie before the first reading in the bucket and
    // even before the range asked for.
    std::int64_t startMs;
    const char* sensor;
    // Counts failed readings too: a good one at 31 s and a failed one at 38 s give count 2, failed
    // 1.
    int count;
    int failed;
    // Taken over the good readings only; nullopt stands for a JSON null in the answer.
    std::optional<double> min, max, mean;
};

// An ASSERT in here returns from this function only, so the caller still goes on to its next case.
void ExpectBuckets(const HttpAnswer& answer, const std::vector<Bucket>& expected,
                   const std::string& what) {
    ASSERT_EQ(answer.status, 200) << what << ": " << answer.body;
    QJsonParseError problem{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(answer.body), &problem);
    ASSERT_TRUE(document.isArray()) << what << ": " << problem.errorString().toStdString();
    const QJsonArray buckets = document.array();
    // Must hold before the loop, which indexes the answer by the expected buckets.
    ASSERT_EQ(static_cast<std::size_t>(buckets.size()), expected.size()) << what << answer.body;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QJsonObject got = buckets[static_cast<qsizetype>(i)].toObject();
        const Bucket& want = expected[i];
        const std::string where = what + ", bucket " + std::to_string(i);
        EXPECT_EQ(got["time_ms"].toInteger(), want.startMs) << where;
        // Both time fields have to name the same instant, one as a number and one as text.
        EXPECT_EQ(got["time"].toString().toStdString(), core::FormatUtcTime(want.startMs)) << where;
        EXPECT_EQ(got["sensor"].toString().toStdString(), want.sensor) << where;
        EXPECT_EQ(got["count"].toInt(), want.count) << where;
        EXPECT_EQ(got["failed"].toInt(), want.failed) << where;
        const std::pair<const char*, std::optional<double>> values[] = {
            {"min", want.min}, {"max", want.max}, {"mean", want.mean}};
        for (const auto& [name, value] : values) {
            if (!value) {
                // The key must be there with a null: a missing key gives an undefined value, for
                // which isNull is false.
                EXPECT_TRUE(got[name].isNull()) << where << " " << name;
            } else {
                // A mean such as 64 / 3 has no exact decimal form, so it is compared with a small
                // tolerance after its way through JSON text.
                EXPECT_NEAR(got[name].toDouble(), *value, 1e-9) << where << " " << name;
            }
        }
    }
}

TEST(ReadingsApi, AStepFoldsTheReadingsIntoBuckets) {
    Served s;
    ASSERT_NE(s.store, nullptr);
    auto at = [](int second) { return kT0 + second * 1000LL; };
    s.Write({
        Boiler(at(0), 20.5), Boiler(at(3), 21.5), Flue(at(5), 70), Boiler(at(9), 22.0),
        Boiler(at(12), std::nullopt), Boiler(at(15), std::nullopt), // a bucket of failures
        // nothing from 20 to 29 s: no bucket there
        Boiler(at(31), 19.0625), Boiler(at(38), std::nullopt), Boiler(at(40), 18.0),
        Boiler(at(45), 20.123456), // written to 4 places: 20.1235
    });
    // These are at(3) and at(40), both the exact times of readings. The one at 3 s is counted, the
    // one at 40 s is not, so its bucket is missing from the answer.
    const std::string from3 = "2023-11-14T22:13:23Z", to40 = "2023-11-14T22:14:00Z";
    struct Case {
        const char* what;
        std::string query;
        std::vector<Bucket> buckets;
    };
    // For the minute case, at(-20) is 22:13:00. Its bucket takes the boiler readings at 0, 3, 9,
    // 12, 15, 31 and 38 s: seven, of which those at 12, 15 and 38 s failed, leaving a mean of
    // 83.0625 / 4. The readings at 40 and 45 s belong to 22:14:00. Their maximum and mean use
    // 20.1235, the value as written to the file, not the 20.123456 handed in.
    const Case cases[] = {
        {"10 s steps",
         "sensor=boiler&step=10",
         {
             {at(0), "boiler", 3, 0, 20.5, 22.0, 64.0 / 3},
             {at(10), "boiler", 2, 2, std::nullopt, std::nullopt, std::nullopt},
             {at(30), "boiler", 2, 1, 19.0625, 19.0625, 19.0625},
             {at(40), "boiler", 2, 0, 18.0, 20.1235, (18.0 + 20.1235) / 2},
         }},
        {"the range's edges cut the first and last bucket, which keep their start (to is "
         "exclusive)",
         "sensor=boiler&step=10&from=" + from3 + "&to=" + to40,
         {
             {at(0), "boiler", 2, 0, 21.5, 22.0, 21.75},
             {at(10), "boiler", 2, 2, std::nullopt, std::nullopt, std::nullopt},
             {at(30), "boiler", 2, 1, 19.0625, 19.0625, 19.0625},
         }},
        {"a minute starts on the clock's minute, not at the first reading",
         "sensor=boiler&step=60",
         {
             {at(-20), "boiler", 7, 3, 19.0625, 22.0, (20.5 + 21.5 + 22.0 + 19.0625) / 4},
             {at(40), "boiler", 2, 0, 18.0, 20.1235, (18.0 + 20.1235) / 2},
         }},
        {"two sensors: by time, then in the order asked",
         "sensor=flue&sensor=boiler&step=10&to=" + to40,
         {
             {at(0), "flue", 1, 0, 70.0, 70.0, 70.0},
             {at(0), "boiler", 3, 0, 20.5, 22.0, 64.0 / 3},
             {at(10), "boiler", 2, 2, std::nullopt, std::nullopt, std::nullopt},
             {at(30), "boiler", 2, 1, 19.0625, 19.0625, 19.0625},
         }},
        {"nothing in the range", "sensor=boiler&step=10&from=2030-01-01", {}},
    };
    for (const Case& c : cases) {
        ExpectBuckets(s.Ask(c.query), c.buckets, c.what);
    }
}

TEST(ReadingsApi, AStepIsWholeSecondsUpToAYear) {
    Served s;
    ASSERT_NE(s.store, nullptr);
    // The sensor has to exist in the history, since an unknown one is answered with 404 whatever
    // the step.
    s.Write({Boiler(kT0, 20.5)});
    struct Case {
        const char* step;
        int status;
    };
    // The largest step accepted is 366 days of 86400 s, 31622400; one second more is refused. The
    // twenty-digit value does not fit in 64 bits and must be refused, not wrapped. An empty step
    // is an error, not the same as no step, and so is a step given twice.
    const Case cases[] = {
        {"1", 200},          {"31622400", 200},
        {"0", 400},          {"-10", 400},
        {"1.5", 400},        {"10s", 400},
        {"", 400},           {"abc", 400},
        {"31622401", 400},   {"99999999999999999999", 400},
        {"10&step=20", 400},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = s.Ask(std::string("sensor=boiler&step=") + c.step);
        EXPECT_EQ(answer.status, c.status) << "step=" << c.step << ": " << answer.body;
    }
    EXPECT_EQ(s.Ask("sensor=cellar&step=10").status, 404);
}

TEST(ReadingsApi, ARangeThatEndsBeforeItStartsIsRefusedWithItsReason) {
    Served s;
    ASSERT_NE(s.store, nullptr);
    s.Write({Boiler(kT0, 20.5)});
    const std::string at = "2023-11-14T22:13:20Z", later = "2023-11-14T22:13:21Z";
    struct Case {
        std::string range;
        int status;
        const char* body; // what the answer holds
    };
    // The order of the bounds is checked with and without a step. In the relative case from lies
    // an hour after to, whatever the clock says. With from equal to to, even the reading at
    // exactly that time is left out, and the array is just its two brackets.
    const Case cases[] = {
        {"&from=" + later + "&to=" + at, 400, "from is after to"},
        {"&from=" + later + "&to=" + at + "&step=10", 400, "from is after to"},
        {"&from=now&to=-1h", 400, "from is after to"},
        // from is inclusive, to exclusive: an empty range is empty, not wrong
        {"&from=" + at + "&to=" + at, 200, "[\n]"},
        {"&from=" + at + "&to=" + later, 200, "\"value\":20.5"},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = s.Ask("sensor=boiler" + c.range);
        EXPECT_EQ(answer.status, c.status) << c.range << ": " << answer.body;
        EXPECT_NE(answer.body.find(c.body), std::string::npos) << c.range << ": " << answer.body;
    }
}

} // namespace
