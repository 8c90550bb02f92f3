/*
 * Turns settings and readings into the retained config messages by which Home Assistant learns of
 * the monitor, its sensors and their alarms, and recognises such configs when the broker hands
 * them back. Topics, unique ids and device identifiers are all derived from the node id, and those
 * of sensors and devices also from the sensor key or ROM. ParseOwnConfig takes apart the topics
 * that DiscoveryMessages and AlarmConfigTopic put together, so a change to their shape must be
 * made on both sides. The JSON is written by hand: a builder starts with "{", the Append helpers
 * add fields and commas, and the builder closes it. No state is kept between calls.
 */
#include "publish/discovery.h"

#include "publish/payloads.h"
#include "readings/json_text.h"
#include "readings/reading_kinds.h"
#include "readings/sensor_key.h"

#include <stdexcept>

#ifndef TRESSEL_VERSION
#error "publish/CMakeLists.txt defines TRESSEL_VERSION, the project's version"
#endif

namespace {

// Discovery ids allow letters, digits, '_' and '-' only.
std::string DiscoveryId(const std::string& text) {
    // Every other byte becomes one '_', so the length stays the same: "a.b c" gives "a_b_c", and a
    // two-byte UTF-8 letter gives two.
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

// An entity id's object part: lower-case letters, digits and '_'.
std::string EntitySlug(const std::string& text) {
    std::string slug;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z') {
            slug += static_cast<char>(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            slug += c;
        } else if (!slug.empty() && slug.back() != '_') {
            // A run of other characters gives a single '_', and none at the start: "tressel_A--b."
            // becomes "tressel_a_b_".
            slug += '_';
        }
    }
    return slug;
}

void AppendField(std::string* json, const char* key, const std::string& value) {
    // A size of 1 means only the opening "{" is there, so the first field gets no comma. The
    // caller must have written that brace.
    if (json->size() > 1) {
        json->push_back(',');
    }
    AppendJsonString(json, key);
    json->push_back(':');
    AppendJsonString(json, value);
}

// For values that are JSON already (objects, arrays, numbers): `raw` goes in unquoted and
// unescaped. Plain text belongs in AppendField.
void AppendRaw(std::string* json, const char* key, const std::string& raw) {
    if (json->size() > 1) {
        json->push_back(',');
    }
    AppendJsonString(json, key);
    json->push_back(':');
    *json += raw;
}

// Part of every config topic and unique id. With another monitor id, ParseOwnConfig no longer
// takes the configs made under the earlier one for its own.
std::string NodeId(const MqttSettings& settings) {
    return "tressel_" + DiscoveryId(settings.monitorId);
}

std::string MonitorDevice(const MqttSettings& settings) {
    std::string device = "{";
    AppendRaw(&device, "identifiers", "[\"" + NodeId(settings) + "\"]");
    AppendField(&device, "name", "Tressel monitor " + settings.monitorId);
    AppendField(&device, "manufacturer", "Tressel");
    AppendField(&device, "model", "sensor monitor");
    AppendField(&device, "sw_version", TRESSEL_VERSION);
    return device + "}";
}

// What a bus device is, by what its sensors read of it.
const char* DeviceModel(ReadingKind kind) {
    return ReadingKindOf(kind).deviceModel;
}

// Home Assistant names every MQTT entity as its device's name followed by the entity's own
// (has_entity_name), so the device carries the place (the sensor's description) and the entity
// only what it reads. A device without a description, or one whose sensors are described
// differently (DeviceNaming::Shared), is named by model and ROM, and then its entities carry
// their sensor's description.
std::string BusDeviceName(const Reading& reading, DeviceNaming naming) {
    return reading.description.empty() || naming == DeviceNaming::Shared
               ? std::string(DeviceModel(reading.kind)) + " " + reading.rom
               : reading.description;
}

// What a value reads, as an entity's name: "Temperature", "Count", "Level channel 0" (a device
// may be read as levels and as latches, channel by channel).
std::string ValueTitle(ReadingKind kind, const std::string& valueName) {
    std::string title = valueName;
    const std::string channel = "channel";
    if (ReadingKindOf(kind).perChannel && title.compare(0, channel.size(), channel) == 0) {
        // "channel0" of a kind named "level" becomes "level channel", then " 0", and the capital
        // below makes it "Level channel 0". A bare "channel" gets no number and no trailing blank.
        title = std::string(ReadingKindName(kind)) + " channel";
        if (valueName.size() > channel.size()) {
            title += " " + valueName.substr(channel.size());
        }
    }
    if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') {
        title[0] = static_cast<char>(title[0] - 'a' + 'A');
    }
    return title;
}

// The entity's name under its device. A sensor without a bus device (the on-list) sits on the
// monitor's device, whose name says nothing of it: there its description is its name.
std::string EntityName(const Reading& reading, const std::string& valueName, DeviceNaming naming) {
    if (reading.rom.empty() && !reading.description.empty()) {
        // One value needs no more than the description; several would share that name, so each
        // adds what it reads.
        return reading.values.size() > 1
                   ? reading.description + " " + ValueTitle(reading.kind, valueName)
                   : reading.description;
    }
    const std::string title = ValueTitle(reading.kind, valueName);
    return naming == DeviceNaming::Shared && !reading.description.empty()
               ? reading.description + " " + title
               : title;
}

std::string BusDevice(const MqttSettings& settings, const Reading& reading, DeviceNaming naming) {
    // Without a ROM there is no bus device to describe, so the entity joins the monitor's own.
    if (reading.rom.empty()) {
        return MonitorDevice(settings);
    }
    std::string device = "{";
    AppendRaw(&device, "identifiers",
              "[\"" + NodeId(settings) + "_" + DiscoveryId(reading.rom) + "\"]");
    AppendField(&device, "name", BusDeviceName(reading, naming));
    AppendField(&device, "model", DeviceModel(reading.kind));
    AppendField(&device, "serial_number", reading.rom);
    // Must equal the identifier MonitorDevice gives, or Home Assistant cannot link the bus device
    // to the monitor.
    AppendField(&device, "via_device", NodeId(settings));
    return device + "}";
}

std::string Origin() {
    std::string origin = "{";
    AppendField(&origin, "name", "tressel-sensor");
    AppendField(&origin, "sw_version", TRESSEL_VERSION);
    return origin + "}";
}

// The values a sensor gives, known without a good reading: its kind's, and for a kind read
// channel by channel those of the mask its key carries ("-m03": channels 0 and 1). A unit the
// tag names (UnitName) is not known before the sensor answers.
std::vector<ReadingValue> KnownValues(const Reading& reading) {
    if (!reading.values.empty()) {
        return reading.values;
    }
    const ReadingKindRow& row = ReadingKindOf(reading.kind);
    const std::string unit = row.unit != nullptr ? row.unit : "";
    if (!row.perChannel) {
        // The 0 only fills the field: the config builders use a value's name and unit, never its
        // number.
        return {{row.valueName, 0, unit}};
    }
    std::vector<ReadingValue> values;
    const std::string marker = std::string("-") + row.name + "-m";
    const std::size_t at = reading.sensorKey.find(marker);
    // Without the mask the channels are unknown; the empty list means DiscoveryMessages makes no
    // config for this reading.
    if (at == std::string::npos) {
        return values;
    }
    unsigned mask = 0;
    // stoul throws when the text after the marker is missing or does not start as a hex number;
    // the result is then the same empty list.
    try {
        mask = static_cast<unsigned>(
            std::stoul(reading.sensorKey.substr(at + marker.size(), 2), nullptr, 16));
    } catch (const std::exception&) {
        return values;
    }
    // Two hex digits cover eight channels, the lowest bit being channel 0: "05" gives channels 0
    // and 2.
    for (int c = 0; c < 8; ++c) {
        if ((mask >> c & 1) != 0) {
            values.push_back({row.valueName + std::to_string(c), 0, unit});
        }
    }
    return values;
}

// A value is available while the monitor is online and the sensor's latest reading is good;
// a failed one shows unavailable, its reason among the entity's attributes.
void AppendSensorAvailability(std::string* json, const MqttSettings& settings,
                              const std::string& stateTopic) {
    // Both objects stay open while fields are added; their closing braces are put in when the list
    // is joined.
    std::string monitor = "{";
    AppendField(&monitor, "topic", StatusTopic(settings));
    AppendField(&monitor, "payload_available", kOnlinePayload);
    AppendField(&monitor, "payload_not_available", kOfflinePayload);
    std::string sensor = "{";
    AppendField(&sensor, "topic", stateTopic);
    // This entry sets no payloads of its own, so the template has to render Home Assistant's
    // defaults, 'online' and 'offline'.
    AppendField(&sensor, "value_template",
                "{{ 'online' if value_json['status'] == 'ok' else 'offline' }}");
    const std::string list = "[" + monitor + "}," + sensor + "}]";
    AppendRaw(json, "availability", list);
    AppendField(json, "availability_mode", "all");
    AppendField(json, "json_attributes_topic", stateTopic);
    AppendField(json, "json_attributes_template",
                "{{ {'status': value_json['status'], 'reason': value_json['reason']} | tojson }}");
}

// The short form, by the monitor's status alone. Alarm entities use it, so an alarm stays visible
// while its sensor's readings fail, which is when a stale alarm matters.
void AppendAvailability(std::string* json, const MqttSettings& settings) {
    AppendField(json, "availability_topic", StatusTopic(settings));
    AppendField(json, "payload_available", kOnlinePayload);
    AppendField(json, "payload_not_available", kOfflinePayload);
}

} // namespace

// The topic's object part is "status", without a '_', so ParseOwnConfig turns this config down and
// it is never judged as a sensor's.
MqttMessage MonitorDiscoveryMessage(const MqttSettings& settings) {
    const std::string node = NodeId(settings);
    std::string json = "{";
    AppendField(&json, "name", "Connection");
    AppendField(&json, "unique_id", node + "_status");
    AppendField(&json, "default_entity_id", "binary_sensor." + EntitySlug(node + "_status"));
    AppendField(&json, "state_topic", StatusTopic(settings));
    AppendField(&json, "payload_on", kOnlinePayload);
    AppendField(&json, "payload_off", kOfflinePayload);
    AppendField(&json, "device_class", "connectivity");
    AppendField(&json, "entity_category", "diagnostic");
    AppendRaw(&json, "device", MonitorDevice(settings));
    AppendRaw(&json, "origin", Origin());
    json += "}";
    return {settings.discoveryPrefix + "/binary_sensor/" + node + "/status/config", std::move(json),
            true};
}

// Makes one config per known value. Ids and topics come from the sensor key and value name, not
// from the description, so a new description renames the entity without creating a second one.
std::vector<MqttMessage> DiscoveryMessages(const MqttSettings& settings, const Reading& reading,
                                           int expireAfterSeconds, DeviceNaming naming) {
    std::vector<MqttMessage> messages;
    const std::string node = NodeId(settings);
    const ReadingKindRow& kind = ReadingKindOf(reading.kind);
    const std::string component = kind.component;
    const bool binary = component == "binary_sensor";
    for (const ReadingValue& value : KnownValues(reading)) {
        // The '_' between key and value name is where ParseOwnConfig splits them again.
        const std::string object = DiscoveryId(reading.sensorKey) + "_" + DiscoveryId(value.name);
        // The templates below look the value up by this converted name, so the state payload has
        // to use the same names under 'values'.
        const std::string valueName = DiscoveryId(value.name);
        std::string json = "{";
        AppendField(&json, "name", EntityName(reading, value.name, naming));
        AppendField(&json, "unique_id", node + "_" + object);
        AppendField(&json, "default_entity_id", component + "." + EntitySlug(node + "_" + object));
        AppendField(&json, "state_topic", StateTopic(settings, reading.sensorKey));
        // A failed reading renders None: the state becomes unknown, never the last value.
        const std::string good = "value_json['status'] == 'ok'";
        // A binary value is ON only when it equals 1; every other number shows OFF.
        if (binary) {
            AppendField(&json, "value_template",
                        "{{ ('ON' if value_json['values']['" + valueName +
                            "'] == 1 else 'OFF') if " + good + " else None }}");
            AppendField(&json, "payload_on", "ON");
            AppendField(&json, "payload_off", "OFF");
        } else {
            AppendField(&json, "value_template",
                        "{{ value_json['values']['" + valueName + "'] if " + good +
                            " else None }}");
            // Left out while unknown, as for a sensor that has not answered yet and whose unit
            // comes from its tag. AnnouncedSensors announces such a sensor again at its first good
            // reading, which adds the unit.
            if (!value.unit.empty()) {
                AppendField(&json, "unit_of_measurement", value.unit);
            }
            if (kind.deviceClass != nullptr) {
                AppendField(&json, "device_class", kind.deviceClass);
            }
            AppendField(&json, "state_class", kind.stateClass);
        }
        // Raw, because expire_after is a JSON number of seconds, not a string.
        AppendRaw(&json, "expire_after", std::to_string(expireAfterSeconds));
        AppendSensorAvailability(&json, settings, StateTopic(settings, reading.sensorKey));
        AppendRaw(&json, "device", BusDevice(settings, reading, naming));
        AppendRaw(&json, "origin", Origin());
        json += "}";
        messages.push_back(
            {settings.discoveryPrefix + "/" + component + "/" + node + "/" + object + "/config",
             std::move(json), true});
    }
    return messages;
}

// AnnouncedSensors looks this topic up to tell whether a sensor's alarm is announced, so it must
// match the topic AlarmDiscoveryMessage uses. ParseOwnConfig knows alarms by the "_alarm" ending.
std::string AlarmConfigTopic(const MqttSettings& settings, const std::string& sensorKey) {
    return settings.discoveryPrefix + "/binary_sensor/" + NodeId(settings) + "/" +
           DiscoveryId(sensorKey) + "_alarm/config";
}

MqttMessage AlarmDiscoveryMessage(const MqttSettings& settings, const Reading& reading,
                                  DeviceNaming naming) {
    const std::string node = NodeId(settings);
    const std::string object = DiscoveryId(reading.sensorKey) + "_alarm";
    std::string json = "{";
    const std::vector<ReadingValue> values = KnownValues(reading);
    // A sensor has one alarm entity however many values it gives, and it is named after the first:
    // "temperature" makes "Temperature alarm". With no known values the kind's value name stands
    // in.
    const std::string reads =
        values.empty() ? ReadingKindOf(reading.kind).valueName : values[0].name;
    AppendField(&json, "name", EntityName(reading, reads, naming) + " alarm");
    AppendField(&json, "unique_id", node + "_" + object);
    AppendField(&json, "default_entity_id", "binary_sensor." + EntitySlug(node + "_" + object));
    AppendField(&json, "state_topic", AlarmStateTopic(settings, reading.sensorKey));
    AppendField(&json, "value_template", "{{ 'ON' if value_json['active'] else 'OFF' }}");
    AppendField(&json, "payload_on", "ON");
    AppendField(&json, "payload_off", "OFF");
    AppendField(&json, "device_class", "problem");
    // No expire_after is set here, unlike for values, so a quiet alarm does not go unavailable
    // with time.
    AppendAvailability(&json, settings);
    AppendRaw(&json, "device", BusDevice(settings, reading, naming));
    AppendRaw(&json, "origin", Origin());
    json += "}";
    return {AlarmConfigTopic(settings, reading.sensorKey), std::move(json), true};
}

int ExpireAfterSeconds(std::int64_t passMs) {
    // Three passes, rounded up to whole seconds: 25000 ms gives 75, 25001 ms gives 76.
    const std::int64_t seconds = (3 * passMs + 999) / 1000;
    // Kept between a minute and a day. A pass length of 0, before any pass has been timed, gives
    // 60; the upper bound is applied before the cast, so the result fits an int.
    return seconds < 60 ? 60 : static_cast<int>(seconds > 86400 ? 86400 : seconds);
}

// AnnouncedSensors::Accept takes only the topics from these messages, to watch them; the clearing
// itself is made once the broker shows it holds something there.
std::vector<MqttMessage> FormerKeyClearings(const MqttSettings& settings, const Reading& reading) {
    std::vector<MqttMessage> messages;
    // With both keys equal, the clearing would hit the state topic the sensor uses now.
    if (reading.formerKey.empty() || reading.formerKey == reading.sensorKey ||
        reading.values.empty()) {
        return messages;
    }
    messages.push_back({StateTopic(settings, reading.formerKey), "", true});
    // Goes by the values actually read, not KnownValues, so a failed reading clears nothing.
    for (const ReadingValue& value : reading.values) {
        // Earlier versions announced every value as a sensor component.
        const std::string object = DiscoveryId(reading.formerKey) + "_" + DiscoveryId(value.name);
        messages.push_back(
            {settings.discoveryPrefix + "/sensor/" + NodeId(settings) + "/" + object + "/config",
             "", true});
    }
    return messages;
}

std::string OwnConfigFilter(const MqttSettings& settings) {
    // Each '+' matches exactly one topic level: the component, then the object. The monitor's own
    // status config matches too, and ParseOwnConfig sorts it out.
    return settings.discoveryPrefix + "/+/" + NodeId(settings) + "/+/config";
}

bool ParseOwnConfig(const MqttSettings& settings, const std::string& topic,
                    const std::string& payload, AnnouncedConfig* config) {
    // <discovery prefix>/<component>/<node>/<key>_<value or "alarm">/config
    const std::string head = settings.discoveryPrefix + "/";
    const std::string tail = "/config";
    // An empty payload is a cleared topic, not a config. The size test comes first so that head
    // and tail cannot overlap and the subtractions below cannot wrap.
    if (payload.empty() || topic.size() <= head.size() + tail.size() ||
        topic.compare(0, head.size(), head) != 0 ||
        topic.compare(topic.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    const std::string middle = topic.substr(head.size(), topic.size() - head.size() - tail.size());
    const std::size_t componentEnd = middle.find('/');
    // A missing first '/' is carried on as npos: npos + 1 would be 0 and start the search over.
    // The one test below then covers both slashes.
    const std::size_t nodeEnd =
        componentEnd == std::string::npos ? componentEnd : middle.find('/', componentEnd + 1);
    if (nodeEnd == std::string::npos ||
        middle.compare(componentEnd + 1, nodeEnd - componentEnd - 1, NodeId(settings)) != 0) {
        return false;
    }
    const std::string component = middle.substr(0, componentEnd);
    // For monitor id "m1", "sensor/tressel_m1/k1_temperature" splits into component "sensor" and
    // object "k1_temperature", which gives the key "k1".
    const std::string object = middle.substr(nodeEnd + 1);
    // A key holds no '_', so the first one ends it.
    const std::size_t keyEnd = object.find('_');
    if (keyEnd == std::string::npos || (component != "sensor" && component != "binary_sensor")) {
        return false;
    }
    // Filled apart from `config`, which stays untouched when a later check fails.
    AnnouncedConfig parsed;
    parsed.sensorKey = object.substr(0, keyEnd);
    // Both conditions are needed: a value that happens to be named "alarm" under the sensor
    // component is still a value.
    parsed.alarm =
        object.compare(keyEnd, std::string::npos, "_alarm") == 0 && component == "binary_sensor";
    // The key was read from a broker topic and is about to be built into other topics, so it must
    // first pass as a sensor key.
    if (!IsSafeSensorKey(parsed.sensorKey)) {
        return false;
    }
    // The state topic, as this monitor writes it, says the config is ours and not that of a
    // program with the same node under another topic prefix or monitor id.
    std::string stateTopic = "\"state_topic\":";
    // Has to match what AppendField writes to the byte: no blank after the colon and the same
    // escaping. If that format changes, configs already on the broker are no longer recognised.
    AppendJsonString(&stateTopic, parsed.alarm ? AlarmStateTopic(settings, parsed.sensorKey)
                                               : StateTopic(settings, parsed.sensorKey));
    if (payload.find(stateTopic) == std::string::npos) {
        return false;
    }
    *config = parsed;
    return true;
}
