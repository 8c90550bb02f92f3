// The real program publishing: tressel-sensor headless with --mqtt against a broker the test
// starts, compared with the history store's export of the same run.
#include "test_broker.h"
#include "test_subscriber.h"

#include "tests/service/service_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <tuple>

namespace {

constexpr int kWaitMs = 20000;
const std::string kSensor = TRESSEL_SENSOR_PATH;
const std::string kHistoryTool = TRESSEL_HISTORY_PATH;

// time, sensor, status, "name=value;..." with the numbers read back, so that two writers'
// number formats compare by value.
using ReadingFacts = std::tuple<std::string, std::string, std::string, std::string>;

std::string Field(const std::string& json, const std::string& name) {
    const std::regex pattern("\"" + name + "\":\"([^\"]*)\"");
    std::smatch match;
    return std::regex_search(json, match, pattern) ? match[1].str() : "?";
}

std::string ValuesText(const std::string& json, const std::regex& pattern) {
    std::string text;
    for (std::sregex_iterator it(json.begin(), json.end(), pattern), end; it != end; ++it) {
        text += (*it)[1].str() + "=" + std::to_string(std::stod((*it)[2].str())) + ";";
    }
    return text;
}

ReadingFacts FromState(const std::string& json) {
    const std::size_t start = json.find("\"values\":{");
    const std::string values = json.substr(start, json.find('}', start) - start);
    static const std::regex pair("\"([a-z0-9]+)\":(-?[0-9.eE+-]+)");
    return {Field(json, "time"), Field(json, "sensor"), Field(json, "status"),
            ValuesText(values, pair)};
}

ReadingFacts FromExport(const std::string& json) {
    static const std::regex pair("\"name\":\"([a-z0-9]+)\",\"value\":(-?[0-9.eE+-]+)");
    return {Field(json, "time"), Field(json, "sensor"), Field(json, "status"),
            ValuesText(json, pair)};
}

std::vector<std::string> MqttSetting(const ScratchFolder& folder) {
    // The monitor id is fixed, so the topics are known; the configuration is the test's own.
    std::filesystem::create_directories(folder.File("config/tressel"));
    folder.Write("config/tressel/tressel.toml", "[mqtt]\nmonitor_id = \"demo\"\n");
    return {"TRESSEL_VIRTUAL_CLOCK=1", "XDG_CONFIG_HOME=" + folder.File("config")};
}

TEST(ProgramPublishing, DemoReadingsArriveAsTheHistoryExportHasThem) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber subscriber;
    ASSERT_TRUE(subscriber.Subscribe(broker.Port(), "tressel/#"));
    ScratchFolder folder;
    const std::string history = folder.File("h.sqlite");
    const Finished run = RunToEnd(
        kSensor, {"--headless", "--passes", "2", "--history", history, "--mqtt", broker.Url()},
        folder, MqttSetting(folder));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("MQTT 127.0.0.1:" + std::to_string(broker.Port()) + ": connected"),
              std::string::npos)
        << run.err;
    ASSERT_TRUE(subscriber.WaitFor(
        [](const auto& got) { return !got.empty() && got.back().payload == "offline"; }, kWaitMs));

    const Finished exported =
        RunToEnd(kHistoryTool, {"--history", history, "export", "--format", "jsonl"}, folder);
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::vector<ReadingFacts> stored;
    for (const std::string& line : Lines(exported.out)) {
        stored.push_back(FromExport(line));
    }
    std::vector<ReadingFacts> published;
    std::vector<std::string> times;
    for (const ReceivedMessage& message : subscriber.Messages()) {
        if (message.topic.size() > 6 &&
            message.topic.compare(message.topic.size() - 6, 6, "/state") == 0) {
            ASSERT_EQ(message.topic, "tressel/demo/" + Field(message.payload, "sensor") + "/state");
            published.push_back(FromState(message.payload));
            times.push_back(Field(message.payload, "time"));
        }
    }
    ASSERT_FALSE(stored.empty());
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << "published out of order";
    std::sort(stored.begin(), stored.end());
    std::sort(published.begin(), published.end());
    EXPECT_EQ(published, stored);
    const auto status = subscriber.On("tressel/demo/status");
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0].payload, "online");
    EXPECT_EQ(status[1].payload, "offline");
}

TEST(ProgramPublishing, DiscoveryConfigsAreRetainedOnePerValueOfEachSensor) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber during;
    ASSERT_TRUE(during.Subscribe(broker.Port(), "tressel/#"));
    ScratchFolder folder;
    std::filesystem::create_directories(folder.File("config/tressel"));
    folder.Write("config/tressel/tressel.toml",
                 "[mqtt]\nmonitor_id = \"demo\"\ndiscovery = true\n");
    const Finished run =
        RunToEnd(kSensor, {"--headless", "--passes", "1", "--no-history", "--mqtt", broker.Url()},
                 folder, {"TRESSEL_VIRTUAL_CLOCK=1", "XDG_CONFIG_HOME=" + folder.File("config")});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(during.WaitFor(
        [](const auto& got) { return !got.empty() && got.back().payload == "offline"; }, kWaitMs));

    // What each sensor's readings carried: its state topic and the names of its values.
    static const std::regex valueName("\"([a-z0-9_]+)\":-?[0-9]");
    std::set<std::string> expected; // "state topic|value name"
    for (const ReceivedMessage& message : during.Messages()) {
        if (message.topic.find("/state") == std::string::npos ||
            Field(message.payload, "status") != "ok") {
            continue;
        }
        const std::size_t start = message.payload.find("\"values\":{");
        const std::string values =
            message.payload.substr(start, message.payload.find('}', start) - start);
        for (std::sregex_iterator it(values.begin(), values.end(), valueName), end; it != end;
             ++it) {
            expected.insert(message.topic + "|" + (*it)[1].str());
        }
    }
    ASSERT_FALSE(expected.empty());

    // A subscriber that comes after the run still finds every config: they are retained.
    TestSubscriber later;
    ASSERT_TRUE(later.Subscribe(broker.Port(), "homeassistant/#"));
    later.WaitFor([&](const auto& got) { return got.size() >= expected.size(); }, kWaitMs);
    std::set<std::string> announced;
    static const std::regex templateName("value_json\\['values'\\]\\['([a-z0-9_]+)'\\]");
    for (const ReceivedMessage& message : later.Messages()) {
        EXPECT_TRUE(message.retained) << message.topic;
        EXPECT_EQ(message.topic.rfind("homeassistant/sensor/tressel_demo/", 0), 0u)
            << message.topic;
        std::smatch name;
        ASSERT_TRUE(std::regex_search(message.payload, name, templateName)) << message.payload;
        EXPECT_EQ(Field(message.payload, "availability_topic"), "tressel/demo/status");
        announced.insert(Field(message.payload, "state_topic") + "|" + name[1].str());
    }
    EXPECT_EQ(announced, expected);
    EXPECT_EQ(later.Messages().size(), expected.size()) << "one config per value";
}

TEST(ProgramPublishing, KilledProgramIsSeenOffline) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber subscriber;
    ASSERT_TRUE(subscriber.Subscribe(broker.Port(), "tressel/demo/#"));
    ScratchFolder folder;
    std::vector<std::string> settings = MqttSetting(folder);
    settings.erase(settings.begin()); // the real clock: it runs until killed
    ChildProcess program(
        kSensor,
        InFolder(folder, {"--headless", "--no-history", "--mqtt", broker.Url()}, settings));
    ASSERT_TRUE(subscriber.WaitFor(
        [](const auto& got) {
            return std::any_of(got.begin(), got.end(), [](const ReceivedMessage& m) {
                return m.topic.find("/state") != std::string::npos;
            });
        },
        kWaitMs));
    program.Signal(SIGKILL);
    program.Wait(10);
    ASSERT_TRUE(subscriber.WaitFor([](const auto& got) { return got.back().payload == "offline"; },
                                   kWaitMs));
    EXPECT_EQ(subscriber.Messages().back().topic, "tressel/demo/status");
}

TEST(ProgramPublishing, BadSettingsEndWithOneLineNamingThem) {
    struct Case {
        std::string config;
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {"[mqtt]\nqos = 5\n",
         {"--headless", "--no-history"},
         "config/tressel/tressel.toml:2:7: 'qos' must be a whole number from 0 to 2\n"},
        {"",
         {"--headless", "--no-history", "--mqtt", "http://127.0.0.1"},
         "tressel-sensor: --mqtt: the broker URL must start with mqtt:// or mqtts://\n"},
        {"",
         {"--headless", "--no-history", "--mqtt", "mqtt://u:secret@127.0.0.1"},
         "tressel-sensor: --mqtt: the broker URL may name a user but not a password (use "
         "password_file or TRESSEL_MQTT_PASSWORD)\n"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        std::filesystem::create_directories(folder.File("config/tressel"));
        folder.Write("config/tressel/tressel.toml", c.config);
        const Finished run =
            RunToEnd(kSensor, c.args, folder, {"XDG_CONFIG_HOME=" + folder.File("config")});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("secret"), std::string::npos) << run.err;
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    }
}

// Whatever stands at the settings' paths, the program says so in one line and never hangs or
// crashes: tressel.toml ends the start with status 2, alarms.toml leaves alarms off.
TEST(ProgramPublishing, SettingsFilesThatCannotBeUsedGiveOneLine) {
    std::string dotted = "[a";
    for (int i = 0; i < 50000; ++i) {
        dotted += ".a";
    }
    dotted += "]\n";
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
        const char* said;
    };
    const Case cases[] = {
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); },
         "cannot be used: it is a folder"},
        {"fifo", [](const std::string& path) { mkfifo(path.c_str(), 0600); },
         "cannot be used: it is not a regular file"},
        {"zero",
         [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "cannot be used: it is not a regular file"},
        {"dotted", [&](const std::string& path) { std::ofstream(path) << dotted; },
         "a key of more than 32 dotted parts"},
    };
    for (const Case& c : cases) {
        for (const std::string file : {"tressel.toml", "alarms.toml"}) {
            SCOPED_TRACE(std::string(c.what) + " as " + file);
            ScratchFolder folder;
            std::filesystem::create_directories(folder.File("config/tressel"));
            c.make(folder.File("config/tressel/" + file));
            ChildProcess child(
                kSensor,
                InFolder(folder, {"--headless", "--no-history", "--passes", "1"},
                         {"TRESSEL_VIRTUAL_CLOCK=1", "XDG_CONFIG_HOME=" + folder.File("config")}));
            const Finished run = child.Wait(20);
            ASSERT_FALSE(run.timedOut);
            EXPECT_EQ(run.status, file == "tressel.toml" ? 2 : 0) << run.err;
            // Headless mode also shows the start-up texts on stderr: one line is about the file.
            std::vector<std::string> said;
            for (const std::string& line : Lines(run.err)) {
                if (line.find(file) != std::string::npos) {
                    said.push_back(line);
                }
            }
            ASSERT_EQ(said.size(), 1u) << run.err;
            EXPECT_NE(said[0].find(c.said), std::string::npos) << said[0];
            if (file == "tressel.toml") {
                EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
            }
        }
    }
}

} // namespace
