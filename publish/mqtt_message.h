// One message for the broker: where it goes, what it says, whether the broker keeps it.
#pragma once

#include <string>

struct MqttMessage {
    std::string topic;
    std::string payload;
    bool retain = false;
};
