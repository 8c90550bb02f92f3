// What a sensor's AccessMethod means, in one table: the variables it needs, whether its
// TsNetAddress line is shown, the script to run with its result size, the report of the result,
// the kind of reading it yields and the device it talks to. The sensor handler, the readings and
// `tressel-tag check` all read it.
#pragma once

#include <cstdint>
#include <span>

#include "core/descriptor_code.h"
#include "core/device_kind.h"
#include "readings/reading.h"
#include "script/script_step.h"

// Prints a RESULT line from a script's result of `size` bytes.
using SensorReport = void (*)(const std::uint8_t* result, int size, int depth);

inline constexpr int kMostListedVariables = 3;
// The largest result size of the table.
inline constexpr int kSensorResultCapacity = 50;

// Up to kMostListedVariables variables, in order; the places after the last hold 0.
struct VariableList {
    DescriptorCode codes[kMostListedVariables] = {};

    const DescriptorCode* begin() const { return codes; }
    const DescriptorCode* end() const {
        int n = 0;
        while (n < kMostListedVariables && codes[n] != 0) {
            ++n;
        }
        return codes + n;
    }
};

struct SensorMethod {
    int accessMethod;
    const char* name;           // as `tressel-tag check` names it: "counter velocity"
    VariableList required;      // asked for in this order; one missing and nothing is read
    VariableList alsoRead = {}; // read by the report when they are there
    bool showsAddress;          // print the TsNetAddress line first
    const ScriptStep* script;
    int resultSize;
    SensorReport report;
    ReadingKind reading;
    core::DeviceKind device; // None: it reads the devices of the ROM list in InitState
};

// Every row, in the order of the access methods.
std::span<const SensorMethod> SensorMethods();

// The row of `accessMethod`, or null for a method the program does not know (2, 5, 8, 11 to 255).
const SensorMethod* FindSensorMethod(int accessMethod);
