// The documented payloads for the reading kinds and the texts that could break JSON or a topic.
#include "publish/discovery.h"
#include "publish/payloads.h"
#include "readings/json_text.h"
#include "tests/publish/test_subscriber.h"

#include <gtest/gtest.h>

namespace {

MqttSettings Named() {
    MqttSettings settings;
    settings.monitorId = "m";
    return settings;
}

TEST(MqttPayloads, StateOfEachShapeOfReading) {
    Reading level;
    level.timeMs = 1709280000123;
    level.clusterId = "2B";
    level.clusterRev = 3;
    level.sensorKey = "2B-1-120000000000AB05";
    level.description = "Door \"A\"\tB";
    level.rom = "120000000000AB05";
    level.kind = ReadingKind::Level;
    level.values = {{"channel0", 1, ""}, {"channel1", 0, ""}};

    Reading onList;
    onList.timeMs = 0;
    onList.clusterId = "2B";
    onList.sensorKey = "2B-2";
    onList.description = "Caf\xE9"; // not UTF-8: stands in as U+FFFD
    onList.kind = ReadingKind::OnList;
    onList.values = {{"answering", 2, ""}};
    onList.roms = {"D6000000004711A2", "120000000000AB05"};

    Reading failed;
    failed.timeMs = 1709280000000;
    failed.clusterId = "2B";
    failed.sensorKey = "2B/3#+";
    failed.kind = ReadingKind::Velocity;
    failed.status = ReadingStatus::Failed;
    failed.reason = "device did not answer";

    struct Case {
        const Reading* reading;
        const char* topic;
        const char* payload;
    };
    const Case cases[] = {
        {&level, "tressel/m/2B-1-120000000000AB05/state",
         "{\"time\":\"2024-03-01T08:00:00.123Z\",\"time_ms\":1709280000123,\"sensor\":\"2B-1-"
         "120000000000AB05\","
         "\"description\":\"Door \\\"A\\\"\\tB\",\"cluster\":\"2B\",\"revision\":3,"
         "\"rom\":\"120000000000AB05\",\"kind\":\"level\",\"status\":\"ok\",\"value\":1,"
         "\"unit\":\"\",\"values\":{\"channel0\":1,\"channel1\":0},"
         "\"units\":{\"channel0\":\"\",\"channel1\":\"\"},\"roms\":[],\"reason\":\"\"}"},
        {&onList, "tressel/m/2B-2/state",
         "{\"time\":\"1970-01-01T00:00:00.000Z\",\"time_ms\":0,\"sensor\":\"2B-2\","
         "\"description\":\"Caf\xEF\xBF\xBD\",\"cluster\":\"2B\",\"revision\":0,\"rom\":\"\","
         "\"kind\":\"on-list\",\"status\":\"ok\",\"value\":2,\"unit\":\"\","
         "\"values\":{\"answering\":2},\"units\":{\"answering\":\"\"},"
         "\"roms\":[\"D6000000004711A2\",\"120000000000AB05\"],\"reason\":\"\"}"},
        {&failed, "tressel/m/2B_3__/state",
         "{\"time\":\"2024-03-01T08:00:00.000Z\",\"time_ms\":1709280000000,"
         "\"sensor\":\"2B/3#+\",\"description\":\"\","
         "\"cluster\":\"2B\",\"revision\":0,\"rom\":\"\",\"kind\":\"velocity\","
         "\"status\":\"failed\",\"value\":null,\"unit\":\"\",\"values\":{},\"units\":{},"
         "\"roms\":[],\"reason\":\"device did not answer\"}"},
    };
    for (const Case& c : cases) {
        const MqttMessage message = StateMessage(Named(), *c.reading);
        EXPECT_EQ(message.topic, c.topic);
        EXPECT_EQ(message.payload, c.payload);
        EXPECT_TRUE(message.retain);
    }
}

TEST(MqttPayloads, NumbersReadBackExactlyAndNeverBreakTheJson) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{21.5, "21.5"},  {-0.0625, "-0.0625"}, {0.1, "0.1"},
                          {1e21, "1e+21"}, {1.0 / 0.0, "null"},  {0.0 / 0.0, "null"}};
    for (const Case& c : cases) {
        std::string text;
        AppendJsonNumber(&text, c.value);
        EXPECT_EQ(text, c.text);
    }
    std::string control;
    AppendJsonString(&control, std::string("a\x01\x7f\xC3\xA9\xE2\x82", 7));
    EXPECT_EQ(control, "\"a\\u0001\\u007f\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

TEST(MqttPayloads, DiscoveryAnnouncesEachValueOnItsBusDeviceWithItsUnitAndAvailability) {
    MqttSettings settings = Named();
    settings.monitorId = "hall.2";
    Reading reading;
    reading.sensorKey = "1A-D6-temperature";
    reading.description = "Office";
    reading.rom = "D6";
    reading.kind = ReadingKind::Temperature;
    reading.values = {{"temperature", 21.5,
                       "\xC2\xB0"
                       "C"}};
    const auto messages = DiscoveryMessages(settings, reading, 60);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].topic,
              "homeassistant/sensor/tressel_hall_2/1A-D6-temperature_temperature/config");
    EXPECT_TRUE(messages[0].retain);
    EXPECT_EQ(
        messages[0].payload,
        "{\"name\":\"Temperature\",\"unique_id\":\"tressel_hall_2_1A-D6-temperature_temperature\","
        "\"default_entity_id\":\"sensor.tressel_hall_2_1a_d6_temperature_temperature\","
        "\"state_topic\":\"tressel/hall.2/1A-D6-temperature/state\","
        "\"value_template\":\"{{ value_json['values']['temperature'] if "
        "value_json['status'] == 'ok' else None }}\","
        "\"unit_of_measurement\":\"\xC2\xB0"
        "C\",\"device_class\":\"temperature\","
        "\"state_class\":\"measurement\",\"expire_after\":60,"
        "\"availability\":[{\"topic\":\"tressel/hall.2/status\","
        "\"payload_available\":\"online\",\"payload_not_available\":\"offline\"},"
        "{\"topic\":\"tressel/hall.2/1A-D6-temperature/state\",\"value_template\":"
        "\"{{ 'online' if value_json['status'] == 'ok' else 'offline' }}\"}],"
        "\"availability_mode\":\"all\","
        "\"json_attributes_topic\":\"tressel/hall.2/1A-D6-temperature/state\","
        "\"json_attributes_template\":\"{{ {'status': value_json['status'], "
        "'reason': value_json['reason']} | tojson }}\","
        "\"device\":{\"identifiers\":[\"tressel_hall_2_D6\"],"
        "\"name\":\"Office\",\"model\":\"temperature device\","
        "\"serial_number\":\"D6\",\"via_device\":\"tressel_hall_2\"},"
        "\"origin\":{\"name\":\"tressel-sensor\",\"sw_version\":\"" TRESSEL_VERSION "\"}}");

    // Levels and latches are binary sensors, one per channel.
    reading.kind = ReadingKind::Level;
    reading.values = {{"channel0", 1, ""}, {"channel1", 0, ""}};
    const auto levels = DiscoveryMessages(settings, reading, 90);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[1].topic,
              "homeassistant/binary_sensor/tressel_hall_2/1A-D6-temperature_channel1/config");
    EXPECT_NE(levels[1].payload.find("\"payload_on\":\"ON\",\"payload_off\":\"OFF\""),
              std::string::npos);
    EXPECT_EQ(levels[1].payload.find("state_class"), std::string::npos);

    // A sensor that has not answered: the values its kind and key say, no unit the tag names.
    struct Unanswered {
        ReadingKind kind;
        std::string key;
        std::vector<std::string> topics; // after "homeassistant/"
        bool withUnit;
    };
    const Unanswered unanswered[] = {
        {ReadingKind::Temperature,
         "1A-D6-temperature",
         {"sensor/tressel_hall_2/1A-D6-temperature_temperature/config"},
         true},
        {ReadingKind::Level,
         "1A-7C-level-m05",
         {"binary_sensor/tressel_hall_2/1A-7C-level-m05_channel0/config",
          "binary_sensor/tressel_hall_2/1A-7C-level-m05_channel2/config"},
         false},
        {ReadingKind::Velocity,
         "1A-1D-velocity-p1",
         {"sensor/tressel_hall_2/1A-1D-velocity-p1_velocity/config"},
         false},
    };
    for (const Unanswered& test : unanswered) {
        SCOPED_TRACE(test.key);
        reading.values.clear();
        reading.status = ReadingStatus::Failed;
        reading.kind = test.kind;
        reading.sensorKey = test.key;
        const auto configs = DiscoveryMessages(settings, reading, 60);
        ASSERT_EQ(configs.size(), test.topics.size());
        for (std::size_t i = 0; i < configs.size(); ++i) {
            EXPECT_EQ(configs[i].topic, "homeassistant/" + test.topics[i]);
            EXPECT_EQ(configs[i].payload.find("unit_of_measurement") != std::string::npos,
                      test.withUnit);
        }
    }
    EXPECT_EQ(ExpireAfterSeconds(1500), 60);
    EXPECT_EQ(ExpireAfterSeconds(40000), 120);
}

// Home Assistant shows "<device name> <entity name>": the device is the place, the entity what
// it reads, and no name says the device's twice.
TEST(MqttPayloads, DiscoveryNamesTheDeviceOnceAndEachEntityByWhatItReads) {
    // clang-format off
    struct Case {
        const char* what;
        std::string description, rom;
        ReadingKind kind;
        std::vector<std::string> values;
        DeviceNaming naming;
        std::string device;
        std::vector<std::string> entities; // the values', then the alarm entity's
    };
    const Case cases[] = {
        {"a thermometer with a place", "Office", "D6", ReadingKind::Temperature, {"temperature"},
         DeviceNaming::Own, "Office", {"Temperature", "Temperature alarm"}},
        {"a thermometer without one", "", "D6", ReadingKind::Temperature, {"temperature"},
         DeviceNaming::Own, "temperature device D6", {"Temperature", "Temperature alarm"}},
        {"a device its sensors describe differently", "Office", "D6", ReadingKind::Temperature,
         {"temperature"}, DeviceNaming::Shared, "temperature device D6",
         {"Office Temperature", "Office Temperature alarm"}},
        {"channels, named with their kind", "Door", "7C", ReadingKind::Level,
         {"channel0", "channel1"}, DeviceNaming::Own, "Door",
         {"Level channel 0", "Level channel 1", "Level channel 0 alarm"}},
        {"the on-list, on the monitor's device", "Devices answering", "", ReadingKind::OnList,
         {"answering"}, DeviceNaming::Own, "Tressel monitor m",
         {"Devices answering", "Devices answering alarm"}},
    };
    // clang-format on
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Reading reading;
        reading.sensorKey = "1A-X-k";
        reading.description = test.description;
        reading.rom = test.rom;
        reading.kind = test.kind;
        for (const std::string& value : test.values) {
            reading.values.push_back({value, 1, ""});
        }
        std::vector<MqttMessage> messages = DiscoveryMessages(Named(), reading, 60, test.naming);
        messages.push_back(AlarmDiscoveryMessage(Named(), reading, test.naming));
        ASSERT_EQ(messages.size(), test.entities.size());
        for (std::size_t i = 0; i < messages.size(); ++i) {
            EXPECT_EQ(TextField(messages[i].payload, "name"), test.entities[i]);
            const std::string device =
                messages[i].payload.substr(messages[i].payload.find("\"device\":"));
            EXPECT_EQ(TextField(device, "name"), test.device);
        }
    }
}

TEST(MqttPayloads, FormerKeysStateAndConfigsAreClearedWithEmptyRetainedMessages) {
    Reading reading;
    reading.sensorKey = "1A-D6-temperature";
    reading.formerKey = "1A-01-D6";
    reading.values = {{"temperature", 21.5, ""}};
    const auto clearings = FormerKeyClearings(Named(), reading);
    ASSERT_EQ(clearings.size(), 2u);
    EXPECT_EQ(clearings[0].topic, "tressel/m/1A-01-D6/state");
    EXPECT_EQ(clearings[1].topic, "homeassistant/sensor/tressel_m/1A-01-D6_temperature/config");
    for (const MqttMessage& message : clearings) {
        EXPECT_TRUE(message.retain);
        EXPECT_TRUE(message.payload.empty());
    }
    reading.formerKey.clear();
    EXPECT_TRUE(FormerKeyClearings(Named(), reading).empty());
}

} // namespace
