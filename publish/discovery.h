// Home Assistant MQTT discovery: retained config messages, so the sensors appear there with their
// names, units and devices without hand configuration (docs/mqtt.md). Each value of a sensor is an
// entity: levels and latches a binary_sensor (ON/OFF), every other value a sensor. Each bus device
// is a device of its own, via the monitor's device; the monitor's device holds its connectivity
// entity and the sensors without a device (the on-list). A failed reading makes the value's
// template render None, which Home Assistant shows as unknown, and a value not renewed within
// `expire_after` seconds becomes unavailable.
#pragma once

#include "publish/mqtt_message.h"
#include "publish/mqtt_settings.h"
#include "readings/reading.h"

#include <string>
#include <vector>

// The monitor's own entity: a connectivity binary_sensor on the status topic. Announced first,
// so the bus devices' via_device names a device Home Assistant knows.
MqttMessage MonitorDiscoveryMessage(const MqttSettings& settings);

// How a bus device is named: by its sensor's description (Own), or by model and ROM when its
// sensors are described differently (Shared), each entity then named by its sensor's too.
enum class DeviceNaming { Own, Shared };

// The config messages for `reading`'s sensor, one per value. A failed reading (a sensor that has
// not answered yet) gets those its kind and key say it gives, without a unit the tag names; a
// value is unavailable while its sensor's latest reading is failed, with the reason as an
// attribute.
std::vector<MqttMessage> DiscoveryMessages(const MqttSettings& settings, const Reading& reading,
                                           int expireAfterSeconds,
                                           DeviceNaming naming = DeviceNaming::Own);

// The alarm entity of `reading`'s sensor, whose key has an alarm rule: a binary_sensor of device
// class problem on the sensor's retained alarm-state topic, ON while any alarm of it is raised.
MqttMessage AlarmDiscoveryMessage(const MqttSettings& settings, const Reading& reading,
                                  DeviceNaming naming = DeviceNaming::Own);

// Seconds after which Home Assistant counts a value as gone: three passes of `passMs`, at least
// a minute.
int ExpireAfterSeconds(std::int64_t passMs);

// Empty retained messages for the topics `reading`'s sensor had under its former, place-based key
// (readings/sensor_key.h): its state and its discovery configs as earlier versions sent them, so
// a broker forgets them and Home Assistant drops the old entities. None when the reading has no
// former key or no values (the configs' names come from the values).
std::vector<MqttMessage> FormerKeyClearings(const MqttSettings& settings, const Reading& reading);

// The topic of the alarm entity's config of `sensorKey`.
std::string AlarmConfigTopic(const MqttSettings& settings, const std::string& sensorKey);

// The filter that matches every config this monitor may have announced (its node's), for finding
// at connect what an earlier run left retained.
std::string OwnConfigFilter(const MqttSettings& settings);

// What a config held on the broker announces, when this monitor announced it: the sensor key and
// whether it is the sensor's alarm entity.
struct AnnouncedConfig {
    std::string sensorKey;
    bool alarm = false;
};
// False for anything that is not plainly a config of this monitor's sensors as it writes them:
// another node's, one whose state topic lies under another topic prefix or monitor id (another
// program with the same node), the monitor's own entity, or a payload of another form. Only
// what this gives true for is ever cleared.
bool ParseOwnConfig(const MqttSettings& settings, const std::string& topic,
                    const std::string& payload, AnnouncedConfig* config);
