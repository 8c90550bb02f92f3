// What a walk of a tag would meet, found before the program meets it: variables a handler needs
// and does not have, access methods it does not know, settings that no handler reads (placed
// after their group, or inside a group whose handler reads them at its start), and, given the
// network, ROMs that are not on it, access methods that do not fit the device, and devices behind
// a branch that the tag has not switched on where it reads them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cluster/sensor_access.h"

struct NetworkDevice {
    std::array<std::uint8_t, 8> rom; // ROM byte order, as a tag stores it
    core::DeviceKind kind;
    int parent;  // index of the switch or coupler it sits behind; -1 on the main bus
    int channel; // the parent's channel; for a coupler 0 main, 1 auxiliary
};

struct CheckFinding {
    int offset;        // byte of the element in the tag
    std::string place; // the element's path, e.g. TsCluster[1]/TsSensor[2]/AccessMethod
    std::string message;
};

// `network` may be null: then only the tag itself is checked.
std::vector<CheckFinding> CheckTag(const std::uint8_t* image, int size,
                                   const std::vector<NetworkDevice>* network);
