#include "cluster/group_handlers.h"
#include "cluster/report_line.h"
#include "cluster/sensor_readings.h"
#include "registry/variable_registry.h"
#include "router/output_router.h"
#include "tag/element_format.h"

namespace {

// What the heading shows, in this order; the same seven are cleared after every call.
constexpr DescriptorCode kClusterVariables[] = {
    Description, ClusterNum, ClusterRev, Manufacturer, ManufacturerCode, Enum, SecondsSince1970,
};

void PrintHeading(int depth) {
    OutputRouter(kTextLevel,
                 "=============================================================================\n");
    for (DescriptorCode code : kClusterVariables) {
        char line[kHandlerLineSize];
        FormatDataElement(code, VariableBuffer(code), depth - 1, 1, line, sizeof line);
        OutputRouter(kTextLevel, line);
    }
}

} // namespace

int ClusterHandler(int flag, int depth) {
    if (flag == CallAtStart) {
        if (IsVariableMissing(ClusterNum) != 0 || IsVariableMissing(ClusterRev) != 0) {
            PrintMissingVariables(depth);
            return 0; // nothing cleared: ClusterNum waits for a later call
        }
        PrintHeading(depth);
        BeginClusterReadings();
    } else {
        EndClusterReadings();
        OutputRouter(
            kTextLevel,
            "-----------------------------------------------------------------------------\n\n");
    }
    for (DescriptorCode code : kClusterVariables) {
        ClearVariable(code);
    }
    return 0;
}
