/*
 * Builds the topics and JSON payloads for readings, alarms and the dropped count. Each topic
 * starts with the prefix and monitor id joined by MonitorTopic, so the monitor id must be filled
 * in before these functions are called. Sensor keys pass through SensorTopicLevel, which keeps
 * them to one topic level. Nothing is remembered between calls.
 */
#include "publish/payloads.h"

#include "core/utc_time.h"
#include "readings/json_text.h"
#include "readings/reading_fields.h"

#include <utility>

namespace {

std::string MonitorTopic(const MqttSettings& settings) {
    return settings.topicPrefix + "/" + settings.monitorId;
}

// Writes no comma: callers put one before each key except the object's first.
void AppendKey(std::string* out, const char* key) {
    AppendJsonString(out, key);
    out->push_back(':');
}

} // namespace

std::string StatusTopic(const MqttSettings& settings) {
    return MonitorTopic(settings) + "/status";
}

std::string SensorTopicLevel(const std::string& sensorKey) {
    if (sensorKey.empty()) {
        return "_";
    }
    std::string level = sensorKey;
    // Replaces byte by byte, so "bus/1" becomes "bus_1" and the length stays the same. Alarm
    // payloads carry the key as given, not this changed form.
    for (char& c : level) {
        if (c == '/' || c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '_';
        }
    }
    return level;
}

std::string StateTopic(const MqttSettings& settings, const std::string& sensorKey) {
    return MonitorTopic(settings) + "/" + SensorTopicLevel(sensorKey) + "/state";
}

MqttMessage StateMessage(const MqttSettings& settings, const Reading& reading) {
    return {StateTopic(settings, reading.sensorKey), ReadingJson(reading), true};
}

MqttMessage AlarmMessage(const MqttSettings& settings, const AlarmEvent& event) {
    std::string json = "{";
    AppendKey(&json, "time");
    AppendJsonString(&json, core::FormatUtcTime(event.timeMs));
    json += ',';
    AppendKey(&json, "sensor");
    AppendJsonString(&json, event.sensorKey);
    json += ',';
    AppendKey(&json, "condition");
    AppendJsonString(&json, AlarmConditionName(event.condition));
    json += ',';
    AppendKey(&json, "event");
    AppendJsonString(&json, event.raised ? "raised" : "cleared");
    json += ',';
    AppendKey(&json, "limit");
    AppendJsonNumber(&json, event.limit);
    json += ',';
    AppendKey(&json, "value");
    AppendJsonNumber(&json, event.value);
    // The key is left out when there is no reason, so readers must accept its absence.
    if (!event.reason.empty()) {
        json += ',';
        AppendKey(&json, "reason");
        AppendJsonString(&json, event.reason);
    }
    json += '}';
    // The last value is false here, unlike in the state and dropped messages: this reports a
    // single event, not a current condition.
    return {MonitorTopic(settings) + "/" + SensorTopicLevel(event.sensorKey) + "/alarm",
            std::move(json), false};
}

std::string AlarmStateTopic(const MqttSettings& settings, const std::string& sensorKey) {
    return MonitorTopic(settings) + "/" + SensorTopicLevel(sensorKey) + "/alarm_state";
}

MqttMessage AlarmStateMessage(const MqttSettings& settings, const std::string& sensorKey,
                              const AlarmFlags& flags) {
    std::string json = "{";
    AppendKey(&json, "sensor");
    AppendJsonString(&json, sensorKey);
    // The array fixes the order of the fields. "sensor" is already written, so the loop can put a
    // comma before each one.
    const std::pair<const char*, bool> fields[] = {{"active", flags.Active()},
                                                   {"low", flags.low},
                                                   {"high", flags.high},
                                                   {"stale", flags.stale}};
    for (const auto& [name, on] : fields) {
        json += ',';
        AppendKey(&json, name);
        json += on ? "true" : "false";
    }
    json += '}';
    return {AlarmStateTopic(settings, sensorKey), std::move(json), true};
}

MqttMessage DroppedMessage(const MqttSettings& settings, std::int64_t timeMs,
                           std::uint64_t dropped) {
    std::string json = "{";
    AppendKey(&json, "time");
    AppendJsonString(&json, core::FormatUtcTime(timeMs));
    json += ',';
    AppendKey(&json, "dropped");
    // Written as an integer, so a large 64-bit count keeps all its digits.
    json += std::to_string(dropped);
    json += '}';
    return {MonitorTopic(settings) + "/dropped", std::move(json), true};
}
