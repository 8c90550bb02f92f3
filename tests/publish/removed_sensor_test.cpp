// Home Assistant entities of sensors removed from their tag, on real runs of the program through
// a real broker: cleared while the program runs (a new revision of the tag without the sensor),
// and at the next run after the tag was edited while the program was stopped. What other
// programs announced on the broker stays. The configs left are checked by the documented schema
// (tests/publish/ha_discovery_check.py).
#include "test_broker.h"
#include "test_subscriber.h"

#include "publish/discovery.h"
#include "tests/service/service_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>

namespace {

constexpr int kWaitMs = 20000;
const std::string kSensor = TRESSEL_SENSOR_PATH;
const std::string kTagTool = TRESSEL_TAG_PATH;

const std::string kBoiler = "4356-83000000000021A2-temperature";
const std::string kFlue = "4356-DA000000000022A2-temperature";

std::string ConfigTopic(const std::string& key) {
    return "homeassistant/sensor/tressel_demo/" + key + "_temperature/config";
}

std::string StateTopic(const std::string& key) {
    return "tressel/demo/" + key + "/state";
}

// The cellar's tag as a source: the boiler always, the flue only where `withFlue`.
std::string CellarTag(int revision, bool withFlue) {
    std::string source = "ParseData {\n"
                         "    ClusterNum 43 56\n"
                         "    ClusterRev " +
                         std::to_string(revision) +
                         "\n"
                         "    Description \"Cellar\"\n"
                         "    TsCluster {\n"
                         "        TsSensor {\n"
                         "            Description \"Boiler\"\n"
                         "            AccessMethod 1\n"
                         "            TsNetAddress 83000000000021A2\n"
                         "        }\n";
    if (withFlue) {
        source += "        TsSensor {\n"
                  "            Description \"Flue\"\n"
                  "            AccessMethod 1\n"
                  "            TsNetAddress DA000000000022A2\n"
                  "        }\n";
    }
    return source + "    }\n}\n";
}

// A network whose memory devices hold the built `tags` (file names in the folder), one each,
// with the boiler's and the flue's temperature devices.
std::string Network(const ScratchFolder& folder, const std::vector<std::string>& tags) {
    const char* memoryRoms[] = {"1E000000000010A1", "29000000000011A1"};
    std::string network;
    for (std::size_t i = 0; i < tags.size() && i < 2; ++i) {
        network += std::string("[[device]]\nrom = \"") + memoryRoms[i] +
                   "\"\nkind = \"memory\"\n[[device.file]]\nname = \"TAGD\"\npath = \"" +
                   folder.File(tags[i]) + "\"\n\n";
    }
    return network + "[[device]]\nrom = \"83000000000021A2\"\nkind = \"temperature\"\n"
                     "celsius = 65.5\n\n"
                     "[[device]]\nrom = \"DA000000000022A2\"\nkind = \"temperature\"\n"
                     "celsius = 120.0\n";
}

// Builds the tag source `text` into `name`.tagd.
bool BuildTag(const ScratchFolder& folder, const std::string& name, const std::string& text) {
    folder.Write(name + ".tagsrc", text);
    const Finished built = RunToEnd(kTagTool, {"build", name + ".tagsrc"}, folder);
    EXPECT_EQ(built.status, 0) << built.err;
    return built.status == 0;
}

std::vector<std::string> DiscoverySettings(const ScratchFolder& folder) {
    std::filesystem::create_directories(folder.File("config/tressel"));
    folder.Write("config/tressel/tressel.toml",
                 "[mqtt]\nmonitor_id = \"demo\"\ndiscovery = true\n");
    return {"TRESSEL_VIRTUAL_CLOCK=1", "XDG_CONFIG_HOME=" + folder.File("config")};
}

// What the broker keeps retained under `pattern`, as a subscriber arriving now finds it (it
// waits for `atLeast` messages).
std::map<std::string, std::string> RetainedNow(const TestBroker& broker, const std::string& pattern,
                                               std::size_t atLeast) {
    TestSubscriber late;
    EXPECT_TRUE(late.Subscribe(broker.Port(), pattern));
    late.WaitFor([&](const auto& got) { return got.size() >= atLeast; }, 3000);
    // One more, had anything been left that should not.
    late.WaitFor([&](const auto& got) { return got.size() > atLeast; }, 300);
    std::map<std::string, std::string> retained;
    for (const ReceivedMessage& message : late.Messages()) {
        EXPECT_TRUE(message.retained) << message.topic;
        retained[message.topic] = message.payload;
    }
    return retained;
}

bool Cleared(const std::vector<ReceivedMessage>& got, const std::string& topic) {
    for (const ReceivedMessage& message : got) {
        if (message.topic == topic && message.payload.empty()) {
            return true;
        }
    }
    return false;
}

TEST(RemovedSensor, ANewRevisionWithoutTheSensorClearsItsEntityWhileRunning) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber during;
    ASSERT_TRUE(during.Subscribe(broker.Port(), "#"));
    ScratchFolder folder;
    ASSERT_TRUE(BuildTag(folder, "cellar1", CellarTag(1, true)));
    ASSERT_TRUE(BuildTag(folder, "cellar2", CellarTag(2, false)));
    folder.Write("network.toml", Network(folder, {"cellar1.tagd", "cellar2.tagd"}));
    // Pass 1 walks revision 1, pass 2 both, pass 3 revision 2 alone.
    const Finished run = RunToEnd(kSensor,
                                  {"--headless", "--passes", "4", "--no-history", "--mqtt",
                                   broker.Url(), "--network", "network.toml"},
                                  folder, DiscoverySettings(folder));
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(during.WaitFor(
        [](const auto& got) { return !got.empty() && got.back().payload == "offline"; }, kWaitMs));
    const std::vector<ReceivedMessage> got = during.Messages();
    const auto announced = std::find_if(got.begin(), got.end(), [](const ReceivedMessage& m) {
        return m.topic == ConfigTopic(kFlue) && !m.payload.empty();
    });
    ASSERT_NE(announced, got.end()) << "the flue was announced first";
    EXPECT_TRUE(Cleared(std::vector<ReceivedMessage>(announced, got.end()), ConfigTopic(kFlue)));
    EXPECT_TRUE(Cleared(got, StateTopic(kFlue)));
    EXPECT_FALSE(Cleared(got, ConfigTopic(kBoiler)));

    const auto configs = RetainedNow(broker, "homeassistant/#", 2);
    EXPECT_EQ(configs.count(ConfigTopic(kFlue)), 0u);
    EXPECT_EQ(configs.count(ConfigTopic(kBoiler)), 1u);
    const auto states = RetainedNow(broker, "tressel/demo/+/state", 1);
    EXPECT_EQ(states.count(StateTopic(kFlue)), 0u);
    EXPECT_EQ(states.count(StateTopic(kBoiler)), 1u);
}

TEST(RemovedSensor, ATagEditedWhileStoppedClearsTheEntitiesAnEarlierRunLeftOnlyOurs) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    ScratchFolder folder;
    const std::vector<std::string> settings = DiscoverySettings(folder);

    // Configs of other programs a broker may hold beside ours, of the same cluster: another
    // monitor's, and one under the same node but another topic prefix.
    MqttSettings otherMonitor;
    otherMonitor.monitorId = "cellar";
    MqttSettings otherPrefix;
    otherPrefix.monitorId = "demo";
    otherPrefix.topicPrefix = "plant";
    Reading other;
    other.sensorKey = "4356-D400000000816EA2-temperature";
    other.rom = "D400000000816EA2";
    other.values = {{"temperature", 20,
                     "\xC2\xB0"
                     "C"}};
    std::vector<MqttMessage> foreign = DiscoveryMessages(otherMonitor, other, 60);
    foreign.push_back(DiscoveryMessages(otherPrefix, other, 60)[0]);
    for (const MqttMessage& message : foreign) {
        ASSERT_TRUE(RunProgram({"/usr/bin/mosquitto_pub", "-h", "127.0.0.1", "-p",
                                std::to_string(broker.Port()), "-q", "1", "-r", "-t", message.topic,
                                "-m", message.payload},
                               5000));
    }

    ASSERT_TRUE(BuildTag(folder, "cellar", CellarTag(1, true)));
    folder.Write("network.toml", Network(folder, {"cellar.tagd"}));
    const Finished first = RunToEnd(kSensor,
                                    {"--headless", "--passes", "1", "--no-history", "--mqtt",
                                     broker.Url(), "--network", "network.toml"},
                                    folder, settings);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(RetainedNow(broker, "homeassistant/#", 5).count(ConfigTopic(kFlue)), 1u);

    // The flue taken out of the tag, the same revision rebuilt in place; the next run clears
    // what the first left once it has walked the cluster.
    ASSERT_TRUE(BuildTag(folder, "cellar", CellarTag(1, false)));
    TestSubscriber during;
    ASSERT_TRUE(during.Subscribe(broker.Port(), "#"));
    ChildProcess second(kSensor, InFolder(folder,
                                          {"--headless", "--no-history", "--mqtt", broker.Url(),
                                           "--network", "network.toml"},
                                          settings));
    const bool cleared = during.WaitFor(
        [](const auto& got) {
            return Cleared(got, ConfigTopic(kFlue)) && Cleared(got, StateTopic(kFlue));
        },
        kWaitMs);
    second.Signal(SIGTERM);
    const Finished stopped = second.Wait(20);
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    ASSERT_TRUE(cleared) << "the flue's config and state were cleared";

    const auto configs = RetainedNow(broker, "homeassistant/#", 4);
    EXPECT_EQ(configs.count(ConfigTopic(kFlue)), 0u);
    EXPECT_EQ(configs.count(ConfigTopic(kBoiler)), 1u);
    for (const MqttMessage& message : foreign) {
        EXPECT_EQ(configs.count(message.topic), 1u) << "another program's: " << message.topic;
    }
    EXPECT_EQ(RetainedNow(broker, "tressel/demo/+/state", 1).count(StateTopic(kFlue)), 0u);

    // What is left of ours, with the states, by the documented schema.
    std::string lines;
    for (const auto& [topic, payload] : configs) {
        const std::string stateTopic = TextField(payload, "state_topic");
        if (stateTopic.rfind("tressel/demo/", 0) == 0) {
            lines += "config\t" + topic + "\t" + payload + "\n";
        }
    }
    for (const auto& [topic, payload] : RetainedNow(broker, "tressel/demo/#", 2)) {
        if (topic.find("/state") != std::string::npos) {
            lines += "state\t" + topic + "\t" + payload + "\n";
        }
    }
    const std::string file = folder.Write("messages.tsv", lines);
    const Finished check = RunToEnd("/usr/bin/python3", {TRESSEL_HA_CHECK, file}, folder);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("2 configs"), std::string::npos) << check.out; // boiler, monitor
}

} // namespace

namespace {

// The boiler's key in the earlier, place-based form, as earlier versions published it.
const std::string kFormerBoiler = "4356-01-83000000000021A2";

// A start clears a former key's topic only where the broker holds a retained message: one state
// an earlier version left is cleared, the former config it never held gets nothing, and no other
// empty message is sent.
TEST(RemovedSensor, FormerKeyTopicsAreClearedOnlyWhereTheBrokerHoldsAMessage) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    const std::string heldState = StateTopic(kFormerBoiler);
    ASSERT_TRUE(RunProgram({"/usr/bin/mosquitto_pub", "-h", "127.0.0.1", "-p",
                            std::to_string(broker.Port()), "-q", "1", "-r", "-t", heldState, "-m",
                            "{\"sensor\":\"" + kFormerBoiler + "\"}"},
                           5000));
    TestSubscriber during;
    ASSERT_TRUE(during.Subscribe(broker.Port(), "#"));
    ScratchFolder folder;
    ASSERT_TRUE(BuildTag(folder, "cellar", CellarTag(1, true)));
    folder.Write("network.toml", Network(folder, {"cellar.tagd"}));
    ChildProcess monitor(kSensor, InFolder(folder,
                                           {"--headless", "--no-history", "--mqtt", broker.Url(),
                                            "--network", "network.toml"},
                                           DiscoverySettings(folder)));
    // Judged at the first pass end after the broker answered the subscription.
    EXPECT_TRUE(during.WaitFor([&](const auto& got) { return Cleared(got, heldState); }, kWaitMs));
    monitor.Signal(SIGTERM);
    const Finished run = monitor.Wait(30);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(during.WaitFor(
        [](const auto& got) { return !got.empty() && got.back().payload == "offline"; }, kWaitMs));

    std::vector<std::string> emptied;
    for (const ReceivedMessage& message : during.Messages()) {
        if (message.payload.empty()) {
            emptied.push_back(message.topic);
        }
    }
    EXPECT_EQ(emptied, std::vector<std::string>{heldState});
    EXPECT_TRUE(during.On(ConfigTopic(kFormerBoiler)).empty());
    EXPECT_EQ(RetainedNow(broker, heldState, 0).count(heldState), 0u);
}

} // namespace
