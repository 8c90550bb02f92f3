// An alarm still raised when the monitor stops, and the start after: the history's alarms table,
// MQTT's /alarm and retained alarm_state, and /api/alarms tell the same story, each raise closed
// by a clear with the reason "monitor stopped" before the next start raises it again.
#include "tests/publish/test_broker.h"
#include "tests/publish/test_subscriber.h"
#include "tests/service/service_process.h"
#include "tests/web/http_test_client.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <sqlite3.h>
#include <thread>

namespace {

// The demo's office thermometer: any reading is above this rule's limit.
const std::string kOffice = "44454D4F01-D6000000004711A2-temperature";
// A sensor no tag has: its no-reading alarm is raised a second after the first pass.
const std::string kNowhere = "44454D4F01-0000000000000000-temperature";

std::string Field(const std::string& json, const std::string& name) {
    const std::regex pattern("\"" + name + "\":\"?([^\",}]*)");
    std::smatch match;
    return std::regex_search(json, match, pattern) ? match[1].str() : "";
}

// "raised" or "cleared" with its reason, e.g. "cleared monitor stopped".
std::string EventText(const std::string& event, const std::string& reason) {
    return reason.empty() ? event : event + " " + reason;
}

// Per sensor key: the events of the history's alarms table, in order.
std::map<std::string, std::vector<std::string>> HistoryEvents(const std::string& path) {
    std::map<std::string, std::vector<std::string>> events;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, "SELECT sensor_key, raised, reason FROM alarms ORDER BY id", -1,
                           &rows, nullptr);
        while (rows != nullptr && sqlite3_step(rows) == SQLITE_ROW) {
            const auto* reason = reinterpret_cast<const char*>(sqlite3_column_text(rows, 2));
            events[reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))].push_back(
                EventText(sqlite3_column_int(rows, 1) != 0 ? "raised" : "cleared",
                          reason != nullptr ? reason : ""));
        }
        sqlite3_finalize(rows);
    }
    sqlite3_close(db);
    return events;
}

// Runs the monitor until /api/alarms shows both alarms active, then stops it with SIGTERM.
// Returns what /api/alarms said then.
std::string RunUntilBothRaised(const ScratchFolder& folder, const std::string& brokerUrl) {
    const int port = FreeLoopbackPort();
    ChildProcess monitor(
        TRESSEL_SENSOR_PATH,
        InFolder(folder, {"--headless", "--history", folder.File("h.sqlite"), "--http",
                          "127.0.0.1:" + std::to_string(port), "--mqtt", brokerUrl}));
    std::string alarms;
    for (int i = 0; i < 600; ++i) { // at most 60 s (a sanitizer build starts slowly)
        alarms = Get(port, "/api/alarms").body;
        const std::size_t recent = alarms.find("\"recent\"");
        const std::string active = alarms.substr(0, recent);
        if (recent != std::string::npos && active.find(kOffice) != std::string::npos &&
            active.find(kNowhere) != std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    monitor.Signal(SIGTERM);
    const Finished end = monitor.Wait(90);
    EXPECT_EQ(end.status, 0) << end.err;
    return alarms;
}

TEST(AlarmRestart, AStopClearsEveryRaisedAlarmAndTheNextStartRaisesItAgainEverywhere) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber subscriber;
    ASSERT_TRUE(subscriber.Subscribe(broker.Port(), "tressel/demo/+/alarm"));
    ScratchFolder folder;
    std::filesystem::create_directories(folder.File(".config/tressel"));
    folder.Write(".config/tressel/tressel.toml", "[mqtt]\nmonitor_id = \"demo\"\n");
    folder.Write(".config/tressel/alarms.toml", "[[alarm]]\nsensor = \"" + kOffice +
                                                    "\"\nhigh = -100\n\n[[alarm]]\nsensor = \"" +
                                                    kNowhere + "\"\nno-reading-seconds = 1\n");

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string alarms = RunUntilBothRaised(folder, broker.Url());
        // The web view shows both raised, with the event field MQTT uses.
        const std::string active = alarms.substr(0, alarms.find("\"recent\""));
        EXPECT_NE(active.find(kOffice), std::string::npos) << alarms;
        EXPECT_NE(active.find(kNowhere), std::string::npos) << alarms;
        EXPECT_EQ(Field(active, "event"), "raised") << alarms;
        EXPECT_EQ(alarms.find("\"cleared\""), std::string::npos)
            << "a new start has nothing to clear: " << alarms;
    }

    std::vector<std::string> twoRuns;
    for (int run = 0; run < 2; ++run) {
        twoRuns.insert(twoRuns.end(), {"raised", "cleared monitor stopped"});
    }
    const auto history = HistoryEvents(folder.File("h.sqlite"));
    const auto published = [&](const std::string& key) {
        std::vector<std::string> events;
        for (const ReceivedMessage& message : subscriber.On("tressel/demo/" + key + "/alarm")) {
            events.push_back(
                EventText(Field(message.payload, "event"), Field(message.payload, "reason")));
        }
        return events;
    };
    EXPECT_TRUE(subscriber.WaitFor([](const auto& got) { return got.size() >= 8; }, 10000));
    for (const std::string& key : {kOffice, kNowhere}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(history.count(key), 1u);
        EXPECT_EQ(history.at(key), twoRuns);
        EXPECT_EQ(published(key), twoRuns);
    }
    // What the broker keeps for a new subscriber: no alarm active after the stop.
    TestSubscriber late;
    ASSERT_TRUE(late.Subscribe(broker.Port(), "tressel/demo/+/alarm_state"));
    ASSERT_TRUE(late.WaitFor([](const auto& got) { return got.size() >= 2; }, 10000));
    for (const ReceivedMessage& state : late.Messages()) {
        EXPECT_TRUE(state.retained);
        EXPECT_EQ(Field(state.payload, "active"), "false") << state.topic << state.payload;
    }
}

} // namespace
