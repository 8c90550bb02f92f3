// One reading of one device, as `tressel-bus read` takes it and prints it.
#pragma once

#include "tools/tressel-bus/bus_devices.h"

#include <cstdint>
#include <string>
#include <vector>

struct DeviceReading {
    RomBytes rom{};
    std::vector<BranchStep> path; // the branches switched on to reach it, from the main bus out
    core::DeviceKind kind = core::DeviceKind::None;
    float celsius = 0.0f;    // temperature device
    int resolutionBits = 0;  // 1/16-degree temperature device: 9 to 12
    std::uint8_t status = 0; // switch: channel info byte; coupler: status byte
    int page = 0;            // counter device: the page read ...
    std::uint32_t count = 0; // ... and its counter
};

// Reads the current device, selected and probed as `reading->kind` before: a temperature after
// a conversion (the bus held at conversion level for it, so that a bus-powered device converts
// too), a switch's channel info, a coupler's status, the counter of `reading->page`. 1 on
// success; else 0 and `why` says what failed.
int ReadDeviceValue(DeviceReading* reading, std::string* why);

enum class TemperatureUnit { Celsius, Fahrenheit, Kelvin };

// The value a person wants, one line without its line feed: "21.5" (in `unit`), a switch's or
// coupler's two levels "1 0", a counter "1040".
std::string ReadingValueLine(const DeviceReading& reading, TemperatureUnit unit);

// The whole reading as one JSON object, one line without its line feed.
std::string ReadingJson(const DeviceReading& reading, TemperatureUnit unit);
