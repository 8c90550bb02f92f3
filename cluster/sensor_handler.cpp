#include <cstdint>

#include "cluster/group_handlers.h"
#include "cluster/print_element.h"
#include "cluster/report_line.h"
#include "cluster/sensor_access.h"
#include "registry/variable_registry.h"
#include "script/script_runner.h"

namespace {

// Cleared after every call, whatever happened, so that the next sensor starts clean.
constexpr DescriptorCode kCleared[] = {TsNetAddress, AccessMethod, Description,
                                       InitState,    ChannelMask,  ChannelState,
                                       ScaleFactorM, ScaleFactorD, UnitName};

bool AnyMissing(const SensorAccess& access) {
    for (int i = 0; i < access.requiredCount; ++i) {
        if (IsVariableMissing(access.required[i]) != 0) {
            return true;
        }
    }
    return false;
}

void ReadSensor(const SensorAccess& access, int depth) {
    if (AnyMissing(access)) {
        PrintMissingVariables(depth);
        return;
    }
    if (access.showsAddress != 0) {
        PrintElement(TsNetAddress, depth);
    }
    std::uint8_t result[kSensorResultCapacity];
    if (RunScript(access.script, result, access.resultSize) != 1) {
        return; // the runner has said why; no RESULT line
    }
    // The whole result goes to the report: the ROM list has a bit for each of up to 31 ROMs.
    access.report(result, access.resultSize, depth);
}

} // namespace

int SensorHandler(int, int depth) {
    PrintElement(TsSensor, depth - 1);
    std::uint8_t method = 0;
    if (ReadVariable(AccessMethod, &method, 1) == 1) {
        PrintElement(Description, depth);
        const SensorAccess* access = FindSensorAccess(method);
        if (access != nullptr) {
            ReadSensor(*access, depth);
        } else {
            PrintAccessMethodUnknown(depth);
        }
    }
    for (DescriptorCode code : kCleared) {
        ClearVariable(code);
    }
    return 0;
}
