// What the publisher is doing, for the status bar and headless mode's stderr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct MqttStatus {
    enum class State {
        Connecting,   // first connection attempt under way
        Connected,    // the broker accepted us; the queue drains
        Reconnecting, // lost or refused; the next attempt waits out a growing delay
        Stopped,
    };
    State state = State::Connecting;
    std::size_t queued = 0;    // messages not yet acknowledged by the broker
    std::uint64_t dropped = 0; // messages dropped at the queue's bound since the start
    std::string problem;       // why the last attempt or connection failed; empty when connected
};

// "connected", "reconnecting", ...
const char* MqttStateName(MqttStatus::State state);

// One line: "MQTT 127.0.0.1:1883: connected, 0 queued, 0 dropped", with the problem when there
// is one. Never holds the password.
std::string MqttStatusText(const MqttStatus& status, const std::string& host, int port);
