// What stays retained for Home Assistant as sensors leave the tags, come back, and gain or lose
// alarm rules, and which configs left on the broker by an earlier run are cleared. The messages
// are applied to a map as a broker keeps retained messages (an empty payload removes), so the
// checks are on what a subscriber would find.
#include "publish/announced_sensors.h"
#include "publish/discovery.h"
#include "tests/publish/test_subscriber.h"

#include <gtest/gtest.h>

#include <map>

namespace {

const std::string kBoiler = "4252-83000000000021A2-temperature";
const std::string kFlue = "4252-DA000000000022A2-temperature";
const std::string kDoor = "4252-7C000000002F48A3-level-m03";
const std::string kAttic = "4154-D6000000004711A2-temperature"; // another cluster

MqttSettings Discovering() {
    MqttSettings settings;
    settings.monitorId = "demo";
    settings.discovery = true;
    return settings;
}

Reading Temperature(const std::string& key, ReadingStatus status = ReadingStatus::Ok) {
    Reading reading;
    reading.timeMs = 1709280000000;
    reading.clusterId = key.substr(0, key.find('-'));
    reading.sensorKey = key;
    reading.description = "Probe";
    reading.rom = key.substr(key.find('-') + 1, 16);
    reading.kind = ReadingKind::Temperature;
    reading.status = status;
    if (status == ReadingStatus::Ok) {
        reading.values = {{"temperature", 20.5,
                           "\xC2\xB0"
                           "C"}};
    }
    return reading;
}

Reading Levels(const std::string& key) {
    Reading reading = Temperature(key);
    reading.kind = ReadingKind::Level;
    reading.values = {{"channel0", 1, ""}, {"channel1", 0, ""}};
    return reading;
}

// A broker's retained messages, and the sensors' passes that make them.
struct Broker {
    AnnouncedSensors sensors{Discovering()};
    std::map<std::string, std::string> retained;
    std::int64_t timeMs = 1709280000000;

    void Apply(const std::vector<MqttMessage>& messages) {
        for (const MqttMessage& message : messages) {
            ASSERT_TRUE(message.retain) << message.topic;
            if (message.payload.empty()) {
                retained.erase(message.topic);
            } else {
                retained[message.topic] = message.payload;
            }
        }
    }
    void Pass(const std::vector<Reading>& readings) {
        for (Reading reading : readings) {
            reading.timeMs = timeMs;
            Apply(sensors.Accept(reading));
            if (!reading.values.empty() || reading.status == ReadingStatus::Failed) {
                retained["tressel/demo/" + reading.sensorKey + "/state"] = "{}";
            }
        }
        timeMs += 10000;
        Apply(sensors.PassEnded(timeMs));
    }
    // What an earlier run left: the configs it announced, as the broker sends them at connect.
    void HeldFromBefore(const std::vector<MqttMessage>& messages) {
        for (const MqttMessage& message : messages) {
            retained[message.topic] = message.payload;
            sensors.BrokerHolds(message.topic, message.payload);
        }
    }
    bool Holds(const std::string& topic) const { return retained.count(topic) != 0; }
};

std::string ConfigTopic(const std::string& key, const char* value = "temperature",
                        const char* component = "sensor") {
    return std::string("homeassistant/") + component + "/tressel_demo/" + key + "_" + value +
           "/config";
}

std::string StateTopic(const std::string& key) {
    return "tressel/demo/" + key + "/state";
}

TEST(AnnouncedSensors, ASensorTheTagNoLongerHasLosesItsConfigsAndStateOthersKeepTheirs) {
    Broker broker;
    broker.Apply(broker.sensors.SetAlarmKeys({kFlue}));
    broker.Pass({Temperature(kBoiler), Temperature(kFlue), Levels(kDoor), Temperature(kAttic)});
    ASSERT_TRUE(broker.Holds(ConfigTopic(kFlue)));
    ASSERT_TRUE(broker.Holds(AlarmConfigTopic(Discovering(), kFlue)));
    ASSERT_TRUE(broker.Holds("tressel/demo/" + kFlue + "/alarm_state"));
    ASSERT_TRUE(broker.Holds(ConfigTopic(kDoor, "channel1", "binary_sensor")));

    // The tag's next revision has no flue and no door; the boiler fails this pass, and the
    // attic's tag is not walked at all.
    broker.Pass({Temperature(kBoiler, ReadingStatus::Failed)});
    for (const std::string& topic :
         {ConfigTopic(kFlue), AlarmConfigTopic(Discovering(), kFlue), StateTopic(kFlue),
          "tressel/demo/" + kFlue + "/alarm_state", ConfigTopic(kDoor, "channel0", "binary_sensor"),
          ConfigTopic(kDoor, "channel1", "binary_sensor"), StateTopic(kDoor)}) {
        EXPECT_FALSE(broker.Holds(topic)) << topic;
    }
    for (const std::string& topic :
         {ConfigTopic(kBoiler), StateTopic(kBoiler), ConfigTopic(kAttic), StateTopic(kAttic),
          std::string("homeassistant/binary_sensor/tressel_demo/"
                      "status/config")}) {
        EXPECT_TRUE(broker.Holds(topic)) << topic;
    }

    // Put back into the tag, the flue is announced again, with its alarm entity.
    broker.Pass({Temperature(kBoiler), Temperature(kFlue)});
    EXPECT_TRUE(broker.Holds(ConfigTopic(kFlue)));
    EXPECT_TRUE(broker.Holds(AlarmConfigTopic(Discovering(), kFlue)));
}

TEST(AnnouncedSensors, AlarmEntitiesFollowRulesChangedWhileRunning) {
    Broker broker;
    broker.Pass({Temperature(kBoiler), Temperature(kFlue)});
    const std::string alarmConfig = AlarmConfigTopic(Discovering(), kBoiler);
    const std::string alarmState = "tressel/demo/" + kBoiler + "/alarm_state";
    EXPECT_FALSE(broker.Holds(alarmConfig));

    broker.Apply(broker.sensors.SetAlarmKeys({kBoiler}));
    ASSERT_TRUE(broker.Holds(alarmConfig));
    EXPECT_NE(broker.retained[alarmConfig].find("\"device_class\":\"problem\""), std::string::npos);
    EXPECT_NE(broker.retained[alarmState].find("\"active\":false"), std::string::npos);

    // The changed rule's events set the state; the entity stays.
    broker.Apply({broker.sensors.AlarmChanged({0, kBoiler, AlarmCondition::High, true, 30, 31})});
    broker.Apply(broker.sensors.SetAlarmKeys({kBoiler}));
    EXPECT_TRUE(broker.Holds(alarmConfig));
    EXPECT_NE(broker.retained[alarmState].find("\"active\":true"), std::string::npos);

    broker.Apply(broker.sensors.SetAlarmKeys({kFlue}));
    EXPECT_FALSE(broker.Holds(alarmConfig));
    EXPECT_FALSE(broker.Holds(alarmState));
    EXPECT_TRUE(broker.Holds(AlarmConfigTopic(Discovering(), kFlue)));
    EXPECT_TRUE(broker.Holds(ConfigTopic(kBoiler))) << "the sensor's own entity stays";

    // A rule for a sensor not yet seen good waits for its first announcement.
    const std::string later = "4252-D400000000816EA2-temperature";
    broker.Apply(broker.sensors.SetAlarmKeys({kFlue, later}));
    EXPECT_FALSE(broker.Holds(AlarmConfigTopic(Discovering(), later)));
    broker.Pass({Temperature(kBoiler), Temperature(kFlue), Temperature(later)});
    EXPECT_TRUE(broker.Holds(AlarmConfigTopic(Discovering(), later)));
}

// Retained configs an earlier run left, as the broker sends them at connect; the tag was edited
// meanwhile. Only this monitor's own, by node and by state topic, are ever cleared.
TEST(AnnouncedSensors, ConfigsLeftByAnEarlierRunAreClearedOnlyWhenOursAndGone) {
    MqttSettings otherPrefix = Discovering();
    otherPrefix.topicPrefix = "plant"; // the same node, another program's topics
    MqttSettings otherMonitor = Discovering();
    otherMonitor.monitorId = "cellar";
    AnnouncedSensors before(Discovering());
    before.SetAlarmKeys({kBoiler});
    before.Accept(Temperature(kBoiler));
    before.Accept(Temperature(kFlue));
    std::vector<MqttMessage> held = before.PassEnded(1709280010000);
    // Of the same cluster, so gone by the tag if they were ours.
    const Reading otherFlue = Temperature(kFlue);
    const Reading otherDoor = Levels(kDoor);
    held.push_back(DiscoveryMessages(otherMonitor, otherFlue, 60)[0]);
    held.push_back(DiscoveryMessages(otherPrefix, otherDoor, 60)[0]);
    // The boiler's value announced as another component by an earlier tag.
    held.push_back({ConfigTopic(kBoiler, "temperature", "binary_sensor"),
                    DiscoveryMessages(Discovering(), Temperature(kBoiler), 60)[0].payload, true});

    Broker broker;
    broker.HeldFromBefore(held);
    broker.retained[StateTopic(kFlue)] = "{}";

    // This run: the flue is gone from the tag and the boiler's rule from alarms.toml.
    broker.Apply(broker.sensors.SetAlarmKeys({}));
    broker.Pass({Temperature(kBoiler, ReadingStatus::Failed)});

    struct Case {
        std::string topic;
        bool kept;
    };
    const Case cases[] = {
        {ConfigTopic(kFlue), false},
        {StateTopic(kFlue), false},
        {AlarmConfigTopic(Discovering(), kBoiler), false},
        {DiscoveryMessages(otherMonitor, otherFlue, 60)[0].topic, true},
        // The same node and topic as ours would be, under another program's topic prefix.
        {ConfigTopic(kDoor, "channel0", "binary_sensor"), true},
        // Never announced this run (no good reading yet), but still in the tag.
        {ConfigTopic(kBoiler), true},
        {StateTopic(kBoiler), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(broker.Holds(c.topic), c.kept) << c.topic;
    }
    broker.Pass({Temperature(kBoiler)});
    EXPECT_TRUE(broker.Holds(ConfigTopic(kBoiler)));
    EXPECT_FALSE(broker.Holds(ConfigTopic(kBoiler, "temperature", "binary_sensor")))
        << "a config the sensor no longer has";
}

TEST(AnnouncedSensors, OnlyOwnConfigsInTheFormThisMonitorWritesAreOurs) {
    const MqttSettings settings = Discovering();
    const std::string config = DiscoveryMessages(settings, Temperature(kFlue), 60)[0].payload;
    const std::string alarm = AlarmDiscoveryMessage(settings, Temperature(kFlue)).payload;
    MqttSettings cellar = settings;
    cellar.monitorId = "cellar";
    struct Case {
        const char* what;
        std::string topic;
        std::string payload;
        bool ours;
        bool alarm;
    };
    const Case cases[] = {
        {"a value's config", ConfigTopic(kFlue), config, true, false},
        {"the alarm entity", AlarmConfigTopic(settings, kFlue), alarm, true, true},
        {"another node", "homeassistant/sensor/tressel_cellar/" + kFlue + "_temperature/config",
         config, false, false},
        {"another discovery prefix", "ha/sensor/tressel_demo/" + kFlue + "_temperature/config",
         config, false, false},
        {"a state topic elsewhere", ConfigTopic(kFlue),
         DiscoveryMessages(cellar, Temperature(kFlue), 60)[0].payload, false, false},
        {"the monitor's own entity", "homeassistant/binary_sensor/tressel_demo/status/config",
         MonitorDiscoveryMessage(settings).payload, false, false},
        {"no key", "homeassistant/sensor/tressel_demo/temperature/config", config, false, false},
        {"an empty payload", ConfigTopic(kFlue), "", false, false},
        {"not a config", "homeassistant/sensor/tressel_demo/" + kFlue + "_temperature/state",
         config, false, false},
        {"a component we never send", ConfigTopic(kFlue, "temperature", "switch"), config, false,
         false},
    };
    for (const Case& c : cases) {
        AnnouncedConfig parsed;
        EXPECT_EQ(ParseOwnConfig(settings, c.topic, c.payload, &parsed), c.ours) << c.what;
        if (c.ours) {
            EXPECT_EQ(parsed.sensorKey, kFlue) << c.what;
            EXPECT_EQ(parsed.alarm, c.alarm) << c.what;
        }
    }
    EXPECT_EQ(OwnConfigFilter(settings), "homeassistant/+/tressel_demo/+/config");
}

TEST(AnnouncedSensors, WithoutDiscoveryNothingIsAnnouncedOrCleared) {
    MqttSettings settings = Discovering();
    settings.discovery = false;
    AnnouncedSensors sensors(settings);
    sensors.SetAlarmKeys({kFlue});
    sensors.Accept(Temperature(kFlue));
    EXPECT_TRUE(sensors.PassEnded(1709280010000).empty());
    sensors.BrokerHolds(ConfigTopic(kFlue),
                        DiscoveryMessages(Discovering(), Temperature(kFlue), 60)[0].payload);
    sensors.Accept(Temperature(kBoiler));
    EXPECT_TRUE(sensors.PassEnded(1709280020000).empty());
    EXPECT_TRUE(sensors.SetAlarmKeys({}).empty());
}

// Home Assistant shows "<device> <entity>": a device read by sensors of different descriptions
// is named by model and ROM and each entity by its sensor's description, and named by its one
// description again once the other sensor has left the tag.
TEST(AnnouncedSensors, ADeviceItsSensorsDescribeDifferentlyIsNamedByItsRom) {
    const std::string doorOnly = "4252-7C000000002F48A3-level-m01";
    Reading both = Levels(kDoor);
    both.description = "Door and window";
    Reading door = Levels(doorOnly);
    door.description = "Door only";
    const auto names = [](const std::string& payload) {
        const std::size_t device = payload.find("\"device\":");
        return TextField(payload, "name") + " | " + TextField(payload.substr(device), "name");
    };
    Broker broker;
    broker.Pass({both, door, Temperature(kBoiler)});
    EXPECT_EQ(names(broker.retained.at(ConfigTopic(kDoor, "channel0", "binary_sensor"))),
              "Door and window Level channel 0 | switch or coupler 7C000000002F48A3");
    EXPECT_EQ(names(broker.retained.at(ConfigTopic(doorOnly, "channel0", "binary_sensor"))),
              "Door only Level channel 0 | switch or coupler 7C000000002F48A3");
    EXPECT_EQ(names(broker.retained.at(ConfigTopic(kBoiler))), "Temperature | Probe");

    broker.Pass({both, Temperature(kBoiler)}); // the tag without "Door only"
    EXPECT_EQ(broker.retained.count(ConfigTopic(doorOnly, "channel0", "binary_sensor")), 0u);
    EXPECT_EQ(names(broker.retained.at(ConfigTopic(kDoor, "channel0", "binary_sensor"))),
              "Level channel 0 | Door and window");
}

// A sensor that has never answered has its entities from the first pass, unavailable while its
// readings fail; its first good reading announces them again, now with the tag's unit.
TEST(AnnouncedSensors, ASensorThatNeverAnsweredIsAnnouncedAndAgainAtItsFirstGoodReading) {
    Reading speed = Temperature("4252-1D00000000001AA2-velocity-p1", ReadingStatus::Failed);
    speed.kind = ReadingKind::Velocity;
    speed.reason = "no answer";
    Broker broker;
    broker.Pass({Temperature(kBoiler), speed});
    const std::string topic = ConfigTopic(speed.sensorKey, "velocity");
    ASSERT_TRUE(broker.Holds(topic));
    EXPECT_EQ(broker.retained.at(topic).find("unit_of_measurement"), std::string::npos);
    const std::string first = broker.retained.at(topic);
    broker.Pass({Temperature(kBoiler), speed});
    EXPECT_EQ(broker.retained.at(topic), first) << "a failed reading again changes nothing";

    speed.status = ReadingStatus::Ok;
    speed.values = {{"velocity", 581.4, "rpm"}};
    broker.Pass({Temperature(kBoiler), speed});
    EXPECT_NE(broker.retained.at(topic).find("\"unit_of_measurement\":\"rpm\""), std::string::npos);
}

} // namespace
