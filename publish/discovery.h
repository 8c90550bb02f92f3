// Home Assistant MQTT discovery: one retained config message per value of a sensor, so the
// sensors appear there with their names and units without hand configuration.
#pragma once

#include "publish/mqtt_message.h"
#include "publish/mqtt_settings.h"
#include "readings/reading.h"

#include <vector>

// The config messages for `reading`'s sensor, one per value; none for a reading without values
// (a failed one), which says nothing about the values to come.
std::vector<MqttMessage> DiscoveryMessages(const MqttSettings& settings, const Reading& reading);
