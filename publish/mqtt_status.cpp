/*
 * Turns the publisher's status into one line of text, with a switch giving the name of the state;
 * a value outside the enum comes out as "unknown".
 */
#include "publish/mqtt_status.h"

const char* MqttStateName(MqttStatus::State state) {
    switch (state) {
    case MqttStatus::State::Connecting:
        return "connecting";
    case MqttStatus::State::Connected:
        return "connected";
    case MqttStatus::State::Reconnecting:
        return "reconnecting";
    case MqttStatus::State::Stopped:
        return "stopped";
    }
    return "unknown";
}

std::string MqttStatusText(const MqttStatus& status, const std::string& host, int port) {
    std::string text =
        "MQTT " + host + ":" + std::to_string(port) + ": " + MqttStateName(status.state);
    // Without a problem the brackets are left out, and the counts follow the state name directly.
    if (!status.problem.empty()) {
        text += " (" + status.problem + ")";
    }
    text += ", " + std::to_string(status.queued) + " queued, " + std::to_string(status.dropped) +
            " dropped";
    return text;
}
