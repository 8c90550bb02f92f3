#include <cstdint>

#include "cluster/group_handlers.h"
#include "cluster/print_element.h"
#include "cluster/report_line.h"
#include "cluster/sensor_access.h"
#include "cluster/sensor_readings.h"
#include "registry/variable_registry.h"
#include "script/abort_reason.h"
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

// The text of the missing-variable line, as a failed reading's reason.
constexpr const char* kMissingVariablesReason = "all required MIB variables not present";

void ReadSensor(const SensorAccess& access, int depth) {
    ReadingKind kind = ReadingKind::Temperature;
    ReadingKindOfAccessMethod(access.accessMethod, &kind);
    if (AnyMissing(access)) {
        PrintMissingVariables(depth);
        EmitFailedSensorReading(kind, kMissingVariablesReason);
        return;
    }
    if (access.showsAddress != 0) {
        PrintElement(TsNetAddress, depth);
    }
    std::uint8_t result[kSensorResultCapacity];
    if (RunScript(access.script, result, access.resultSize) != 1) {
        // The runner has said why; no RESULT line, but the failure is data too.
        EmitFailedSensorReading(kind, LastScriptAbortReason());
        return;
    }
    // The whole result goes to the report: the ROM list has a bit for each of up to 31 ROMs.
    access.report(result, access.resultSize, depth);
}

} // namespace

int SensorHandler(int, int depth) {
    BeginSensorReading();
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
