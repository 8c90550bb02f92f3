/*
 * Opens and closes the report of one cluster. The start call checks the required variables, prints
 * the heading and begins the cluster's readings; the end call finishes the readings and prints a
 * closing rule. Both then clear the cluster variables, so the heading has to be printed before
 * that loop.
 */
#include <algorithm>
#include <iterator>

#include "cluster/group_handlers.h"
#include "cluster/group_variables.h"
#include "cluster/report_line.h"
#include "cluster/sensor_readings.h"
#include "registry/variable_registry.h"
#include "router/output_router.h"
#include "tag/element_format.h"

namespace {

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
        if (std::any_of(std::begin(kClusterRequired), std::end(kClusterRequired),
                        [](DescriptorCode code) { return IsVariableMissing(code) != 0; })) {
            PrintMissingVariables(depth);
            return 0; // nothing cleared: ClusterNum waits for a later call
        }
        PrintHeading(depth);
        BeginClusterReadings();
    } else {
        // This path makes no check for missing variables: a completed start call has already
        // cleared the cluster variables.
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
