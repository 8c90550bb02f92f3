// The topics and JSON payloads the publisher sends. They are a contract with people's dashboards
// (docs/mqtt.md): add fields, never rename or drop one.
#pragma once

#include "publish/mqtt_message.h"
#include "publish/mqtt_settings.h"
#include "readings/reading.h"

#include <cstdint>
#include <string>

// "<prefix>/<monitor id>/status": "online" (retained) and "offline" (last will, clean stop).
std::string StatusTopic(const MqttSettings& settings);
inline constexpr const char* kOnlinePayload = "online";
inline constexpr const char* kOfflinePayload = "offline";

// A sensor key as one topic level: a byte that cannot be in one becomes '_'.
std::string SensorTopicLevel(const std::string& sensorKey);

// "<prefix>/<monitor id>/<sensor key>/state", retained.
std::string StateTopic(const MqttSettings& settings, const std::string& sensorKey);
MqttMessage StateMessage(const MqttSettings& settings, const Reading& reading);

// "<prefix>/<monitor id>/<sensor key>/alarm", not retained: events, not a state.
MqttMessage AlarmMessage(const MqttSettings& settings, const AlarmEvent& event);

// "<prefix>/<monitor id>/<sensor key>/alarm_state", retained: whether an alarm of the sensor's
// rule is raised now, so a late subscriber (Home Assistant's alarm entity) sees it at once.
struct AlarmFlags {
    bool low = false;
    bool high = false;
    bool stale = false;
    bool Active() const { return low || high || stale; }
};
std::string AlarmStateTopic(const MqttSettings& settings, const std::string& sensorKey);
MqttMessage AlarmStateMessage(const MqttSettings& settings, const std::string& sensorKey,
                              const AlarmFlags& flags);

// "<prefix>/<monitor id>/dropped", retained: how many messages the bounded queue dropped since
// the program started.
MqttMessage DroppedMessage(const MqttSettings& settings, std::int64_t timeMs,
                           std::uint64_t dropped);
