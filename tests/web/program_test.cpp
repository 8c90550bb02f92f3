// The program serving its web view: a real Prometheus scrapes it, the event stream carries every
// reading of a pass, /api/readings answers what the history tool exports, and an address other
// than 127.0.0.1 wants the token.
#include "tests/web/http_test_client.h"
#include "tests/web/running_monitor.h"

#include "readings/reading_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

namespace {

constexpr const char* kPrometheus = "/usr/bin/prometheus";
constexpr const char* kPromtool = "/usr/bin/promtool";

// Takes the first "time_ms" in the text, so for a list of readings it is the first one's. -1 means
// there was none, and the tests' comparisons catch it.
std::int64_t TimeMs(const std::string& json) {
    static const std::regex pattern("\"time_ms\":([0-9]+)");
    std::smatch match;
    return std::regex_search(json, match, pattern) ? std::stoll(match[1].str()) : -1;
}

// The headline value of an exported reading; NaN when it has none.
double FirstValue(const std::string& json) {
    static const std::regex pattern("\"value\":(-?[0-9.eE+-]+)");
    std::smatch match;
    return std::regex_search(json, match, pattern) ? std::stod(match[1].str()) : std::nan("");
}

// Bytes, not characters, are escaped: ° is C2 B0 in UTF-8 and becomes %C2%B0, and { becomes %7B.
// The loop variable is unsigned so that isalnum never gets a negative number and %02X gives two
// digits; hex holds the three characters and the closing zero.
std::string UrlEncode(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// The key of the first temperature sensor the program shows.
std::string DemoTemperatureKey(int port) {
    const std::string body = Get(port, "/api/sensors").body;
    // [^{}]* keeps the match inside one JSON object, so a sensor's key is not paired with the kind
    // of the next. It relies on "sensor" standing before "kind" with no braces between.
    static const std::regex pattern("\"sensor\":\"([^\"]+)\"[^{}]*\"kind\":\"temperature\"");
    std::smatch match;
    return std::regex_search(body, match, pattern) ? match[1].str() : "";
}

TEST(ProgramWeb, PrometheusScrapesTheDemoTemperature) {
    if (!std::filesystem::exists(kPrometheus) || !std::filesystem::exists(kPromtool)) {
        GTEST_SKIP() << kPrometheus << " or " << kPromtool
                     << " is missing: install Debian's prometheus package (scripts/setup.sh)";
    }
    RunningMonitor monitor;
    ASSERT_TRUE(monitor.WaitUntilRunning());
    const std::string key = DemoTemperatureKey(monitor.Port());
    ASSERT_FALSE(key.empty());

    // promtool vets the text before Prometheus gets it, so a format error is reported as such and
    // not as a scrape that never came.
    const std::string metrics =
        monitor.Folder().Write("metrics.txt", Get(monitor.Port(), "/metrics").body);
    const Finished check = RunChild(
        "/bin/sh", {"-c", std::string(kPromtool) + " check metrics < \"$1\"", "sh", metrics});
    EXPECT_EQ(check.status, 0) << check.out << check.err;

    const int prometheusPort = FreeLoopbackPort();
    // A 1 s interval brings the first sample soon; Prometheus's default of one minute could use up
    // the whole wait below.
    const std::string config =
        monitor.Folder().Write("prometheus.yml", "scrape_configs:\n"
                                                 "  - job_name: tressel\n"
                                                 "    scrape_interval: 1s\n"
                                                 "    static_configs:\n"
                                                 "      - targets: ['127.0.0.1:" +
                                                     std::to_string(monitor.Port()) + "']\n");
    ChildSetup setup;
    setup.args = {"--config.file=" + config, "--storage.tsdb.path=" + monitor.Folder().File("tsdb"),
                  "--web.listen-address=127.0.0.1:" + std::to_string(prometheusPort),
                  "--log.level=warn"};
    setup.workDir = monitor.Folder().Path();
    ChildProcess prometheus(kPrometheus, setup);
    ASSERT_TRUE(prometheus.Started());

    const std::string query =
        "/api/v1/query?query=" + UrlEncode("tressel_temperature_celsius{sensor=\"" + key + "\"}");
    // An instant query answers with a pair of time and value, the value as quoted text:
    // "value":[12.5,"21.5"] gives 21.5.
    static const std::regex value("\"value\":\\[[0-9.]+,\"(-?[0-9.eE+-]+)\"\\]");
    // The match points into `answer`, so `answer` must stay unchanged until the number is taken
    // from it.
    std::smatch match;
    std::string answer;
    // `answer` starts empty, so at least one query is made; while Prometheus is not up yet, Get
    // gives an empty body and the loop goes on.
    for (int i = 0; i < 600 && !std::regex_search(answer, match, value); ++i) { // 60 s at most
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        answer = Get(prometheusPort, query).body;
    }
    ASSERT_TRUE(std::regex_search(answer, match, value)) << answer;
    const double scraped = std::stod(match[1].str());
    prometheus.Signal(SIGTERM);
    prometheus.Wait(30);

    // The history is exported after the program has ended, so it is no longer being written.
    const Finished stopped = monitor.Stop();
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    std::set<double> read;
    for (const std::string& line :
         ExportLines(monitor.Folder(), monitor.HistoryPath(), {"--sensor", key})) {
        read.insert(FirstValue(line));
    }
    // count compares doubles exactly: the metrics text and the export must both write a value with
    // enough digits to give the same number back.
    EXPECT_EQ(read.count(scraped), 1u)
        << "Prometheus has " << scraped << " for " << key << ", a value the sensor never read";
}

// A tag whose counter reads in m³ and l/min, on a real run: its series are named in base units
// (the tag's texts once read as metres and as "l_min") and promtool finds nothing amiss.
TEST(ProgramWeb, UnitsOfATagAsBaseUnitsPassPromtool) {
    if (!std::filesystem::exists(kPromtool)) {
        GTEST_SKIP() << kPromtool << " is missing: install Debian's prometheus package";
    }
    ScratchFolder folder;
    std::string source =
        ReadWholeFile(std::string(TRESSEL_SOURCE_DIR) + "/examples/demo/plant_room.tagsrc");
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"UnitName \"rpm\"", "UnitName \"l/min\""},
          {"UnitName \"rev\"", "UnitName \"m\xC2\xB3\""}}) {
        // Guards the replacement: if the example no longer held the text, find would give npos and
        // replace would throw. Only the first occurrence is changed.
        ASSERT_NE(source.find(from), std::string::npos) << from;
        source.replace(source.find(from), from.size(), to);
    }
    folder.Write("plant_room.tagsrc", source);
    folder.Write("network.toml",
                 ReadWholeFile(std::string(TRESSEL_SOURCE_DIR) + "/examples/demo/network.toml"));
    // The builder and the program both run in the scratch folder, which is why plain file names
    // do.
    const Finished built = RunToEnd(TRESSEL_TAG_PATH, {"build", "plant_room.tagsrc"}, folder);
    ASSERT_EQ(built.status, 0) << built.err;

    const int port = FreeLoopbackPort();
    ChildProcess monitor(TRESSEL_SENSOR_PATH,
                         InFolder(folder,
                                  {"--headless", "--no-history", "--network", "network.toml",
                                   "--http", "127.0.0.1:" + std::to_string(port)},
                                  kVirtualClock));
    std::string body;
    // The line break before and the brace after make sure a sample line is meant; the # TYPE line
    // names the family too.
    const auto both = [&body] {
        return body.find("\ntressel_velocity_liters_per_minute{") != std::string::npos &&
               body.find("\ntressel_count_cubic_meters_total{") != std::string::npos;
    };
    for (int i = 0; i < 600 && !both(); ++i) { // 60 s at most
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        body = Get(port, "/metrics").body;
    }
    monitor.Signal(SIGTERM);
    const Finished stopped = monitor.Wait(30);
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    ASSERT_TRUE(both()) << body;
    EXPECT_NE(body.find("# TYPE tressel_count_cubic_meters_total counter"), std::string::npos);

    const std::string metrics = folder.Write("metrics.txt", body);
    const Finished check = RunChild(
        "/bin/sh", {"-c", std::string(kPromtool) + " check metrics < \"$1\"", "sh", metrics});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out + check.err, "");
}

TEST(ProgramWeb, EventStreamCarriesEveryReadingOfAPass) {
    RunningMonitor monitor;
    ASSERT_TRUE(monitor.WaitUntilRunning());
    EventReader events(monitor.Port());
    std::string name, data;
    std::vector<std::string> passReadings;
    std::int64_t passStart = -1, passEnd = -1;
    // The first pass end opens a whole pass; the next one closes it.
    for (int i = 0; i < 10000 && passEnd < 0 && events.Next(&name, &data, 30000); ++i) {
        // The first pass event fills passStart, the second passEnd, which ends the loop. Readings
        // before the first are dropped, as they may belong to a pass joined half way.
        if (name == "pass") {
            (passStart < 0 ? passStart : passEnd) = TimeMs(data);
        } else if (name == "reading" && passStart >= 0) {
            // The export's object, then the page's fields (value_text, tag) at its end.
            const std::size_t pageFields = data.rfind(",\"value_text\":");
            EXPECT_NE(pageFields, std::string::npos) << data;
            passReadings.push_back(
                pageFields == std::string::npos ? data : data.substr(0, pageFields) + "}");
        }
    }
    ASSERT_GT(passEnd, passStart);
    const Finished stopped = monitor.Stop();
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    // With pass ends at 1000 and 4000 this asks for 1001 to 4001: a reading stamped 1000 belongs
    // to the pass before, and one stamped 4000 is in even when the upper bound itself is left out.
    const std::vector<std::string> kept =
        ExportLines(monitor.Folder(), monitor.HistoryPath(),
                    {"--from", FormatUtcTime(passStart + 1), "--to", FormatUtcTime(passEnd + 1)});
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(passReadings, kept);
}

TEST(ProgramWeb, ReadingsAnswerWhatTheHistoryToolExports) {
    RunningMonitor monitor;
    ASSERT_TRUE(monitor.WaitUntilRunning());
    const std::string key = DemoTemperatureKey(monitor.Port());
    ASSERT_FALSE(key.empty());
    // Three passes' worth from the first reading on, once they are written.
    std::string first;
    for (int i = 0; i < 300; ++i) {
        const std::string body = Get(monitor.Port(), "/api/readings?sensor=" + key).body;
        // The array's brackets have lines of their own, so five line breaks mean at least three
        // readings.
        if (std::count(body.begin(), body.end(), '\n') >= 5) {
            first = body;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::int64_t from = TimeMs(first);
    ASSERT_GT(from, 0) << first;
    const std::string fromText = FormatUtcTime(from);
    // Both sides get the same fixed window, so readings the program adds past it do not upset the
    // comparison.
    const std::string toText = FormatUtcTime(from + 3000);
    const HttpAnswer answer =
        Get(monitor.Port(), "/api/readings?sensor=" + UrlEncode(key) +
                                "&from=" + UrlEncode(fromText) + "&to=" + UrlEncode(toText));
    ASSERT_EQ(answer.status, 200) << answer.body;
    monitor.Stop();
    const std::vector<std::string> exported =
        ExportLines(monitor.Folder(), monitor.HistoryPath(),
                    {"--sensor", key, "--from", fromText, "--to", toText});
    // The answer is a JSON array of the export's lines.
    std::vector<std::string> served = Lines(answer.body);
    // Needed before front and back, and before the brackets are cut off below, which takes two
    // elements.
    ASSERT_GE(served.size(), 2u);
    EXPECT_EQ(served.front(), "[");
    EXPECT_EQ(served.back(), "]");
    served = std::vector<std::string>(served.begin() + 1, served.end() - 1);
    // Each line but the last ends in the array's comma. The test is written as i + 1 < size, since
    // size - 1 would wrap round for an empty list.
    for (std::size_t i = 0; i + 1 < served.size(); ++i) {
        ASSERT_EQ(served[i].back(), ',');
        served[i].pop_back();
    }
    // Two empty lists would be equal and prove nothing.
    ASSERT_FALSE(exported.empty());
    EXPECT_EQ(served, exported);
}

TEST(ProgramWeb, AnotherLoopbackAddressWantsTheToken) {
    // 127.0.0.2 is loopback traffic still, but the program treats every address other than
    // 127.0.0.1 and ::1 as one the network may reach.
    const std::string address = "127.0.0.2:" + std::to_string(FreeLoopbackPort());
    {
        // The block ends this object's life before the next start uses the same address and port.
        RunningMonitor refused("", address);
        const Finished run = refused.WaitForEnd();
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("needs a bearer token: set token_file in [http]"), std::string::npos)
            << run.err;
    }
    ScratchFolder tokens;
    {
        // A token short enough to guess is refused at the start, in one line.
        const std::string shortFile = tokens.Write("short", "f00d-cafe\n");
        // The token has nine characters, below the 16 the message names; the one used further down
        // has eighteen.
        RunningMonitor refused("[http]\ntoken_file = \"" + shortFile + "\"\n", address);
        const Finished run = refused.WaitForEnd();
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("the token in " + shortFile + " is shorter than 16 characters\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("f00d-cafe\n"), std::string::npos) << run.err;
    }
    const std::string tokenFile = tokens.Write("token", "f00d-cafe-token-01\n");
    RunningMonitor monitor("[http]\ntoken_file = \"" + tokenFile + "\"\n", address);
    const std::vector<std::string> good = {"Authorization: Bearer f00d-cafe-token-01"};
    // The wait gets the token and the address too, since a request without the token is answered
    // 401, as the next check shows.
    ASSERT_TRUE(monitor.WaitUntilRunning(60, good, "127.0.0.2"));
    EXPECT_EQ(Get(monitor.Port(), "/metrics", {}, "127.0.0.2").status, 401);
    // Sends the beginning of the right token: a comparison that stopped at the shorter length
    // would let it in.
    EXPECT_EQ(
        Get(monitor.Port(), "/metrics", {"Authorization: Bearer f00d-cafe"}, "127.0.0.2").status,
        401);
    const HttpAnswer metrics = Get(monitor.Port(), "/metrics", good, "127.0.0.2");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_NE(metrics.body.find("tressel_passes_total"), std::string::npos);
    const Finished stopped = monitor.Stop();
    EXPECT_EQ(stopped.err.find("f00d-cafe-token-01"), std::string::npos) << stopped.err;
}

} // namespace
