// The real program publishing: tressel-sensor headless with --mqtt against a broker the test
// starts, compared with the history store's export of the same run.
#include "test_broker.h"
#include "test_subscriber.h"

#include "tests/service/service_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

namespace {

constexpr int kWaitMs = 20000;
const std::string kSensor = TRESSEL_SENSOR_PATH;
const std::string kHistoryTool = TRESSEL_HISTORY_PATH;

// time, sensor, status, "name=value;..." with the numbers read back, so that two writers'
// number formats compare by value.
using ReadingFacts = std::tuple<std::string, std::string, std::string, std::string>;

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
    return {TextField(json, "time"), TextField(json, "sensor"), TextField(json, "status"),
            ValuesText(values, pair)};
}

// A reading's fields by name as text: from a headless line, a CSV row or a JSON object. The
// schema's structured fields become its text forms: values "name=number,..", roms "a,b".
using Fields = ReadingLineFields;

Fields FromJson(const std::string& text) {
    Fields fields;
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    const auto number = [](const QJsonValue& value) {
        return QString::number(value.toDouble(), 'g', 17).toStdString();
    };
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::string& field = fields[it.key().toStdString()];
        const QJsonValue value = it.value();
        if (value.isString()) {
            field = value.toString().toStdString();
        } else if (value.isDouble()) {
            field = number(value);
        } else if (value.isObject()) {
            const QJsonObject pairs = value.toObject();
            for (auto pair = pairs.begin(); pair != pairs.end(); ++pair) {
                field += (field.empty() ? "" : ",") + pair.key().toStdString() + "=" +
                         (pair.value().isString() ? pair.value().toString().toStdString()
                                                  : number(pair.value()));
            }
        } else if (value.isArray()) {
            for (const QJsonValue& item : value.toArray()) {
                field += (field.empty() ? "" : ",") + item.toString().toStdString();
            }
        }
    }
    fields.erase("time_ms"); // the JSON outputs' machine time beside `time`
    return fields;
}

// Numbers written two ways ("21.5" and 21.5 read back) compare by value: each part between
// ',' and '=' that is a whole number text is written back in one form.
std::string Normalized(const std::string& text) {
    std::string out;
    std::string part;
    const auto flush = [&] {
        char* end = nullptr;
        const double value = std::strtod(part.c_str(), &end);
        const bool number = !part.empty() && end == part.c_str() + part.size() &&
                            (std::isdigit(static_cast<unsigned char>(part[0])) || part[0] == '-');
        out += number ? QString::number(value, 'g', 17).toStdString() : part;
        part.clear();
    };
    for (char c : text) {
        if (c == ',' || c == '=') {
            flush();
            out += c;
        } else {
            part += c;
        }
    }
    flush();
    return out;
}

Fields NormalizedFields(Fields fields) {
    for (auto& [name, text] : fields) {
        text = Normalized(text);
    }
    return fields;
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
        stored.push_back(FromState(line));
    }
    std::vector<ReadingFacts> published;
    std::vector<std::string> times;
    for (const ReceivedMessage& message : subscriber.Messages()) {
        // (Empty payloads clear the topics of former keys: no reading.)
        if (message.topic.size() > 6 && !message.payload.empty() &&
            message.topic.compare(message.topic.size() - 6, 6, "/state") == 0) {
            ASSERT_EQ(message.topic,
                      "tressel/demo/" + TextField(message.payload, "sensor") + "/state");
            published.push_back(FromState(message.payload));
            times.push_back(TextField(message.payload, "time"));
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

TEST(ProgramPublishing, TheFourOutputsCarryTheSameFieldsForTheSameReading) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber subscriber;
    ASSERT_TRUE(subscriber.Subscribe(broker.Port(), "tressel/#"));
    ScratchFolder folder;
    const std::string history = folder.File("h.sqlite");
    const Finished run = RunToEnd(
        kSensor, {"--headless", "--passes", "1", "--history", history, "--mqtt", broker.Url()},
        folder, MqttSetting(folder));
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(subscriber.WaitFor(
        [](const auto& got) { return !got.empty() && got.back().payload == "offline"; }, kWaitMs));
    const Finished jsonl =
        RunToEnd(kHistoryTool, {"--history", history, "export", "--format", "jsonl"}, folder);
    const Finished csv =
        RunToEnd(kHistoryTool, {"--history", history, "export", "--format", "csv"}, folder);
    ASSERT_EQ(jsonl.status + csv.status, 0) << jsonl.err << csv.err;

    // Each output's records by time and sensor.
    std::map<std::string, std::map<std::string, Fields>> byOutput;
    const auto add = [&](const char* output, const Fields& fields) {
        byOutput[output][fields.at("time") + " " + fields.at("sensor")] = NormalizedFields(fields);
    };
    for (const std::string& line : Lines(run.out)) {
        add("line", ParseReadingLine(line));
    }
    for (const std::string& line : Lines(jsonl.out)) {
        add("jsonl", FromJson(line));
    }
    for (const ReceivedMessage& message : subscriber.Messages()) {
        if (message.topic.find("/state") != std::string::npos && !message.payload.empty()) {
            add("mqtt", FromJson(message.payload));
        }
    }
    const std::vector<std::string> rows = Lines(csv.out);
    ASSERT_GT(rows.size(), 1u);
    const std::vector<std::string> header = CsvCells(rows[0]);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> cells = CsvCells(rows[r]);
        ASSERT_EQ(cells.size(), header.size()) << rows[r];
        Fields fields;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            fields[header[c]] = cells[c];
        }
        add("csv", fields);
    }
    const std::map<std::string, Fields>& jsonRecords = byOutput["jsonl"];
    ASSERT_EQ(jsonRecords.size(), 11u);
    for (const char* output : {"line", "mqtt", "csv"}) {
        SCOPED_TRACE(output);
        ASSERT_EQ(byOutput[output].size(), jsonRecords.size());
        for (const auto& [id, fields] : jsonRecords) {
            Fields other = byOutput[output][id];
            if (output == std::string("line") &&
                (fields.at("kind") == "level" || fields.at("kind") == "activity")) {
                other["value"] = fields.at("value"); // the line's value field shows `values`
                EXPECT_EQ(byOutput[output][id].at("value"), fields.at("values"));
            }
            EXPECT_EQ(other, fields) << id;
        }
    }
    // The sensor's description reaches the line, so a grep for it finds its readings.
    EXPECT_NE(run.out.find("description=\"Outdoor (a day per hour)\""), std::string::npos);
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
            TextField(message.payload, "status") != "ok") {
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
    later.WaitFor([&](const auto& got) { return got.size() >= expected.size() + 1; }, kWaitMs);
    std::set<std::string> announced;
    static const std::regex templateName("value_json\\['values'\\]\\['([a-z0-9_]+)'\\]");
    std::size_t monitorConfigs = 0;
    for (const ReceivedMessage& message : later.Messages()) {
        EXPECT_TRUE(message.retained) << message.topic;
        if (message.topic == "homeassistant/binary_sensor/tressel_demo/status/config") {
            ++monitorConfigs; // the monitor's own connectivity entity
            continue;
        }
        EXPECT_TRUE(message.topic.rfind("homeassistant/sensor/tressel_demo/", 0) == 0 ||
                    message.topic.rfind("homeassistant/binary_sensor/tressel_demo/", 0) == 0)
            << message.topic;
        std::smatch name;
        ASSERT_TRUE(std::regex_search(message.payload, name, templateName)) << message.payload;
        // Available while the monitor is online and the sensor's latest reading is good.
        EXPECT_NE(message.payload.find("\"availability\":[{\"topic\":\"tressel/demo/status\""),
                  std::string::npos)
            << message.payload;
        announced.insert(TextField(message.payload, "state_topic") + "|" + name[1].str());
    }
    EXPECT_EQ(announced, expected);
    EXPECT_EQ(monitorConfigs, 1u);
    EXPECT_EQ(later.Messages().size(), expected.size() + 1) << "one config per value";
}

// The configs and states of a run in which a sensor vanishes, checked by the documented schema
// and rendered as Home Assistant renders them (tests/publish/ha_discovery_check.py).
TEST(ProgramPublishing, DiscoveryPassesTheDocumentedSchemaAndFailedReadingsRenderNone) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber during;
    ASSERT_TRUE(during.Subscribe(broker.Port(), "tressel/#"));
    ScratchFolder folder;
    std::filesystem::create_directories(folder.File("config/tressel"));
    folder.Write("config/tressel/tressel.toml",
                 "[mqtt]\nmonitor_id = \"demo\"\ndiscovery = true\n");
    // The hall reads 21.5 degC: its rule's high alarm is raised on the first pass.
    const std::string hall = "5653-DA000000000022A2-temperature";
    folder.Write("config/tressel/alarms.toml", "[[alarm]]\nsensor = \"" + hall + "\"\nhigh = 20\n");
    const Finished run = RunToEnd(
        kSensor,
        {"--headless", "--passes", "3", "--no-history", "--mqtt", broker.Url(), "--network",
         std::string(TRESSEL_E2E_SCENARIOS) + "/vanished_sensor/network.toml"},
        folder, {"TRESSEL_VIRTUAL_CLOCK=1", "XDG_CONFIG_HOME=" + folder.File("config")});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(during.WaitFor(
        [](const auto& got) { return !got.empty() && got.back().payload == "offline"; }, kWaitMs));
    TestSubscriber later;
    ASSERT_TRUE(later.Subscribe(broker.Port(), "homeassistant/#"));
    later.WaitFor([](const auto& got) { return got.size() >= 4; },
                  kWaitMs); // 2 sensors, alarm, monitor

    std::string lines;
    for (const ReceivedMessage& message : later.Messages()) {
        EXPECT_EQ(message.payload.find('\n'), std::string::npos);
        lines += "config\t" + message.topic + "\t" + message.payload + "\n";
    }
    std::size_t failed = 0;
    for (const ReceivedMessage& message : during.Messages()) {
        if (!message.payload.empty() && (message.topic.find("/state") != std::string::npos ||
                                         message.topic.find("/alarm_state") != std::string::npos)) {
            lines += "state\t" + message.topic + "\t" + message.payload + "\n";
            failed += TextField(message.payload, "status") == "failed" ? 1 : 0;
        }
    }
    ASSERT_GT(failed, 0u) << "the run should have failed readings to render";
    // The rule's alarm entity, and its state retained for a late subscriber.
    EXPECT_EQ(later.On("homeassistant/binary_sensor/tressel_demo/" + hall + "_alarm/config").size(),
              1u);
    TestSubscriber alarmState;
    ASSERT_TRUE(alarmState.Subscribe(broker.Port(), "tressel/demo/+/alarm_state"));
    ASSERT_TRUE(alarmState.WaitFor([](const auto& got) { return !got.empty(); }, kWaitMs));
    EXPECT_EQ(alarmState.Messages()[0].topic, "tressel/demo/" + hall + "/alarm_state");
    // Raised during the run; the stop cleared it, and that is what the broker retains.
    EXPECT_NE(alarmState.Messages()[0].payload.find("\"active\":false"), std::string::npos);
    EXPECT_NE(lines.find("\"active\":true"), std::string::npos);
    const std::string file = folder.Write("messages.tsv", lines);
    const Finished check = RunToEnd("/usr/bin/python3", {TRESSEL_HA_CHECK, file}, folder);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find(std::to_string(failed) + " failed readings rendered"),
              std::string::npos)
        << check.out;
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
