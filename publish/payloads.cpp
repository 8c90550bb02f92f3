#include "publish/payloads.h"

#include "core/utc_time.h"
#include "publish/json_text.h"

namespace {

std::string MonitorTopic(const MqttSettings& settings) {
    return settings.topicPrefix + "/" + settings.monitorId;
}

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
    std::string json = "{";
    AppendKey(&json, "time");
    AppendJsonString(&json, core::FormatUtcTime(reading.timeMs));
    json += ',';
    AppendKey(&json, "sensor");
    AppendJsonString(&json, reading.sensorKey);
    json += ',';
    AppendKey(&json, "description");
    AppendJsonString(&json, reading.description);
    json += ',';
    AppendKey(&json, "cluster");
    AppendJsonString(&json, reading.clusterId);
    json += ',';
    AppendKey(&json, "revision");
    json += std::to_string(reading.clusterRev);
    json += ',';
    AppendKey(&json, "rom");
    AppendJsonString(&json, reading.rom);
    json += ',';
    AppendKey(&json, "kind");
    AppendJsonString(&json, ReadingKindName(reading.kind));
    json += ',';
    AppendKey(&json, "status");
    AppendJsonString(&json, ReadingStatusName(reading.status));
    json += ',';
    AppendKey(&json, "value");
    if (reading.values.empty()) {
        json += "null,";
        AppendKey(&json, "unit");
        json += "\"\"";
    } else {
        AppendJsonNumber(&json, reading.values.front().value);
        json += ',';
        AppendKey(&json, "unit");
        AppendJsonString(&json, reading.values.front().unit);
    }
    json += ',';
    AppendKey(&json, "values");
    json += '{';
    for (std::size_t i = 0; i < reading.values.size(); ++i) {
        json += i == 0 ? "" : ",";
        AppendJsonString(&json, reading.values[i].name);
        json += ':';
        AppendJsonNumber(&json, reading.values[i].value);
    }
    json += "},";
    AppendKey(&json, "units");
    json += '{';
    for (std::size_t i = 0; i < reading.values.size(); ++i) {
        json += i == 0 ? "" : ",";
        AppendJsonString(&json, reading.values[i].name);
        json += ':';
        AppendJsonString(&json, reading.values[i].unit);
    }
    json += '}';
    if (reading.kind == ReadingKind::OnList) {
        json += ',';
        AppendKey(&json, "roms");
        json += '[';
        for (std::size_t i = 0; i < reading.roms.size(); ++i) {
            json += i == 0 ? "" : ",";
            AppendJsonString(&json, reading.roms[i]);
        }
        json += ']';
    }
    if (reading.status == ReadingStatus::Failed) {
        json += ',';
        AppendKey(&json, "reason");
        AppendJsonString(&json, reading.reason);
    }
    json += '}';
    return {StateTopic(settings, reading.sensorKey), std::move(json), true};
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
    json += '}';
    return {MonitorTopic(settings) + "/" + SensorTopicLevel(event.sensorKey) + "/alarm",
            std::move(json), false};
}

MqttMessage DroppedMessage(const MqttSettings& settings, std::int64_t timeMs,
                           std::uint64_t dropped) {
    std::string json = "{";
    AppendKey(&json, "time");
    AppendJsonString(&json, core::FormatUtcTime(timeMs));
    json += ',';
    AppendKey(&json, "dropped");
    json += std::to_string(dropped);
    json += '}';
    return {MonitorTopic(settings) + "/dropped", std::move(json), true};
}
