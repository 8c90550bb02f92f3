// What a sensor's AccessMethod asks for: the variables it needs, whether its TsNetAddress line is
// shown, the script to run with its result size, and the report of the result.
#pragma once

#include <cstdint>

#include "script/script_step.h"
#include "tag/descriptor_code.h"

// Prints a RESULT line from a script's result of `size` bytes.
using SensorReport = void (*)(const std::uint8_t* result, int size, int depth);

inline constexpr int kMostRequiredVariables = 3;
// The largest result size of the table.
inline constexpr int kSensorResultCapacity = 50;

struct SensorAccess {
    int accessMethod;
    int requiredCount;
    DescriptorCode required[kMostRequiredVariables]; // in the order they are asked for
    int showsAddress;                                // 1: print the TsNetAddress line first
    const ScriptStep* script;
    int resultSize;
    SensorReport report;
};

// The row of `accessMethod`, or null for a method the program does not know (2, 5, 8, 11 to 255).
const SensorAccess* FindSensorAccess(int accessMethod);
