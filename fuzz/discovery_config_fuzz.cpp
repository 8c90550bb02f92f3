// Takes arbitrary bytes as a retained message the broker hands back on the monitor's own config
// topics (the first line the topic, the rest the payload): no crash; a config taken as ours names
// a safe sensor key, and what the monitor then sends goes only to its own discovery and state
// topics, each an empty retained message (a clearing), never to a topic the input made up.
#include "publish/announced_sensors.h"
#include "publish/discovery.h"
#include "readings/sensor_key.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool StartsWith(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    const std::string topic = input.substr(0, end);
    const std::string payload = end == std::string::npos ? std::string() : input.substr(end + 1);

    MqttSettings settings;
    settings.discovery = true;
    settings.monitorId = "fuzz";

    AnnouncedConfig config;
    const bool ours = ParseOwnConfig(settings, topic, payload, &config);
    if (ours && !IsSafeSensorKey(config.sensorKey)) {
        std::abort();
    }

    AnnouncedSensors announced(settings);
    announced.BrokerHolds(topic, payload);
    for (const MqttMessage& message : announced.PassEnded(1000)) {
        const bool own = StartsWith(message.topic, settings.discoveryPrefix + "/") ||
                         StartsWith(message.topic, settings.topicPrefix + "/");
        if (!own || !message.payload.empty() || !message.retain) {
            std::abort();
        }
    }
    return 0;
}
