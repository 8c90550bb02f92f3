// The publisher against a real broker started by the test on a free loopback port.
#include "test_broker.h"
#include "test_subscriber.h"

#include "publish/mqtt_publisher.h"
#include "publish/payloads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <mutex>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 10000;

MqttSettings SettingsFor(const TestBroker& broker, const std::string& monitorId) {
    MqttSettings settings;
    std::string error;
    EXPECT_TRUE(ApplyMqttUrl(broker.Url(), &settings, &error)) << error;
    settings.monitorId = monitorId;
    settings.clientId = "test-" + monitorId;
    return settings;
}

// Reading number `index` of a temperature sensor: its value tells the readings apart.
Reading NumberedReading(const std::string& key, int index) {
    Reading reading;
    reading.timeMs = 1709280000000 + index * 1000LL;
    reading.clusterId = "1A";
    reading.clusterRev = 1;
    reading.sensorKey = key;
    reading.description = "Probe";
    reading.rom = "D6000000004711A2";
    reading.kind = ReadingKind::Temperature;
    reading.values = {{"temperature", static_cast<double>(index),
                       "\xC2\xB0"
                       "C"}};
    return reading;
}

// The reading numbers in state payloads on `topic`, in the order they arrived.
std::vector<int> NumbersOn(TestSubscriber& subscriber, const std::string& topic) {
    std::vector<int> numbers;
    for (const ReceivedMessage& message : subscriber.On(topic)) {
        const std::size_t at = message.payload.find("\"value\":");
        numbers.push_back(at == std::string::npos ? -1 : std::stoi(message.payload.substr(at + 8)));
    }
    return numbers;
}

// Status reports as they came, for the checks on what the status bar and stderr would show.
struct StatusLog {
    std::mutex mutex;
    std::vector<MqttStatus> reports;
    MqttPublisher::StatusCallback Callback() {
        return [this](const MqttStatus& status) {
            std::lock_guard<std::mutex> lock(mutex);
            reports.push_back(status);
        };
    }
    std::vector<MqttStatus> Reports() {
        std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }
};

TEST(MqttPublisher, PublishesStatusStateAndAlarmsOnTheDocumentedTopics) {
    TestBroker broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber subscriber;
    ASSERT_TRUE(subscriber.Subscribe(broker.Port(), "tressel/#"));

    MqttPublisher publisher(SettingsFor(broker, "m1"));
    std::string error;
    ASSERT_TRUE(publisher.Start(&error)) << error;
    publisher.Accept(NumberedReading("1A-0-D6000000004711A2", 1));
    publisher.Accept(NumberedReading("1A-0-D6000000004711A2", 2));
    AlarmEvent alarm;
    alarm.timeMs = 1709280002000;
    alarm.sensorKey = "1A-0-D6000000004711A2";
    alarm.condition = AlarmCondition::High;
    alarm.limit = 1.5;
    alarm.value = 2;
    publisher.AlarmChanged(alarm);
    ASSERT_TRUE(publisher.WaitUntilSent(kWaitMs));
    ASSERT_TRUE(
        subscriber.WaitFor([](const auto& messages) { return messages.size() >= 4; }, kWaitMs));

    const auto messages = subscriber.Messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].topic, "tressel/m1/status");
    EXPECT_EQ(messages[0].payload, "online");
    EXPECT_EQ(messages[1].topic, "tressel/m1/1A-0-D6000000004711A2/state");
    EXPECT_EQ(messages[1].payload,
              "{\"time\":\"2024-03-01T08:00:01.000Z\",\"sensor\":\"1A-0-D6000000004711A2\","
              "\"description\":\"Probe\",\"cluster\":\"1A\",\"revision\":1,"
              "\"rom\":\"D6000000004711A2\",\"kind\":\"temperature\",\"status\":\"ok\","
              "\"value\":1,\"unit\":\"\xC2\xB0"
              "C\",\"values\":{\"temperature\":1},"
              "\"units\":{\"temperature\":\"\xC2\xB0"
              "C\"}}");
    EXPECT_EQ(messages[2].topic, "tressel/m1/1A-0-D6000000004711A2/state");
    EXPECT_EQ(messages[3].topic, "tressel/m1/1A-0-D6000000004711A2/alarm");
    EXPECT_EQ(messages[3].payload,
              "{\"time\":\"2024-03-01T08:00:02.000Z\",\"sensor\":\"1A-0-D6000000004711A2\","
              "\"condition\":\"high\",\"event\":\"raised\",\"limit\":1.5,\"value\":2}");
    EXPECT_FALSE(messages[3].retained);

    // A subscriber arriving later gets the monitor's status and each sensor's last state, kept.
    TestSubscriber late;
    ASSERT_TRUE(late.Subscribe(broker.Port(), "tressel/#"));
    ASSERT_TRUE(late.WaitFor([](const auto& got) { return got.size() >= 2; }, kWaitMs));
    const auto kept = late.Messages();
    ASSERT_EQ(kept.size(), 2u);
    for (const ReceivedMessage& message : kept) {
        EXPECT_TRUE(message.retained) << message.topic;
    }
    EXPECT_EQ(NumbersOn(late, "tressel/m1/1A-0-D6000000004711A2/state"), std::vector<int>{2});
    EXPECT_EQ(late.On("tressel/m1/status").at(0).payload, "online");

    // A clean stop says goodbye.
    publisher.Stop();
    ASSERT_TRUE(subscriber.WaitFor([](const auto& got) { return got.back().payload == "offline"; },
                                   kWaitMs));
    EXPECT_EQ(subscriber.Messages().back().topic, "tressel/m1/status");
}

} // namespace
