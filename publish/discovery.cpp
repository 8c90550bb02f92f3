#include "publish/discovery.h"

#include "publish/json_text.h"
#include "publish/payloads.h"

namespace {

// Discovery ids allow letters, digits, '_' and '-' only.
std::string DiscoveryId(const std::string& text) {
    std::string id = text;
    for (char& c : id) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!allowed) {
            c = '_';
        }
    }
    return id;
}

void AppendField(std::string* json, const char* key, const std::string& value) {
    if (json->size() > 1) {
        json->push_back(',');
    }
    AppendJsonString(json, key);
    json->push_back(':');
    AppendJsonString(json, value);
}

} // namespace

std::vector<MqttMessage> DiscoveryMessages(const MqttSettings& settings, const Reading& reading) {
    std::vector<MqttMessage> messages;
    const std::string node = "tressel_" + DiscoveryId(settings.monitorId);
    for (const ReadingValue& value : reading.values) {
        const std::string object = DiscoveryId(reading.sensorKey) + "_" + DiscoveryId(value.name);
        std::string json = "{";
        const std::string name = reading.values.size() > 1 ? reading.description + " " + value.name
                                                           : reading.description;
        AppendField(&json, "name", name.empty() ? reading.sensorKey : name);
        AppendField(&json, "unique_id", node + "_" + object);
        AppendField(&json, "object_id", node + "_" + object);
        AppendField(&json, "state_topic", StateTopic(settings, reading.sensorKey));
        AppendField(&json, "value_template",
                    "{{ value_json['values']['" + DiscoveryId(value.name) + "'] }}");
        if (!value.unit.empty()) {
            AppendField(&json, "unit_of_measurement", value.unit);
        }
        if (reading.kind == ReadingKind::Temperature) {
            AppendField(&json, "device_class", "temperature");
        }
        AppendField(&json, "state_class",
                    reading.kind == ReadingKind::Count ? "total_increasing" : "measurement");
        AppendField(&json, "availability_topic", StatusTopic(settings));
        AppendField(&json, "payload_available", kOnlinePayload);
        AppendField(&json, "payload_not_available", kOfflinePayload);
        json += ",\"device\":{\"identifiers\":[";
        AppendJsonString(&json, node);
        json += "],\"name\":";
        AppendJsonString(&json, "Tressel monitor " + settings.monitorId);
        json += "}}";
        messages.push_back({settings.discoveryPrefix + "/sensor/" + node + "/" + object + "/config",
                            std::move(json), true});
    }
    return messages;
}
