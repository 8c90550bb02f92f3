#include <cstdint>

#include "cluster/group_handlers.h"
#include "cluster/group_variables.h"
#include "cluster/print_element.h"
#include "cluster/report_line.h"
#include "cluster/sensor_access.h"
#include "cluster/sensor_readings.h"
#include "registry/variable_registry.h"
#include "script/abort_reason.h"
#include "script/script_runner.h"

namespace {

bool AnyMissing(const SensorMethod& method) {
    for (DescriptorCode code : method.required) {
        if (IsVariableMissing(code) != 0) {
            return true;
        }
    }
    return false;
}

// The text of the missing-variable line, as a failed reading's reason.
constexpr const char* kMissingVariablesReason = "all required MIB variables not present";

void ReadSensor(const SensorMethod& method, int depth) {
    const ReadingKind kind = method.reading;
    if (AnyMissing(method)) {
        PrintMissingVariables(depth);
        EmitFailedSensorReading(kind, kMissingVariablesReason);
        return;
    }
    if (method.showsAddress) {
        PrintElement(TsNetAddress, depth);
    }
    std::uint8_t result[kSensorResultCapacity];
    if (RunScript(method.script, result, method.resultSize) != 1) {
        // The runner has said why; no RESULT line, but the failure is data too.
        EmitFailedSensorReading(kind, LastScriptAbortReason());
        return;
    }
    // The whole result goes to the report: the ROM list has a bit for each of up to 31 ROMs.
    method.report(result, method.resultSize, depth);
}

} // namespace

int SensorHandler(int, int depth) {
    // One look at the registry for the method: the key and the reading both follow its row (that
    // of method 0 when the sensor has none, as the key has always been made).
    std::uint8_t method = 0;
    const bool hasMethod = ReadVariable(AccessMethod, &method, 1) == 1;
    const SensorMethod* row = FindSensorMethod(method);
    BeginSensorReading(row);
    PrintElement(TsSensor, depth - 1);
    if (hasMethod) {
        PrintElement(Description, depth);
        if (row != nullptr) {
            ReadSensor(*row, depth);
        } else {
            PrintAccessMethodUnknown(depth);
        }
    }
    for (DescriptorCode code : kSensorCleared) {
        ClearVariable(code);
    }
    return 0;
}
