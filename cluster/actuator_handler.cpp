/*
 * Prints one fixed notice whatever its first argument is, and returns 0.
 */
#include "cluster/group_handlers.h"
#include "cluster/report_line.h"

int ActuatorHandler(int, int depth) {
    PrintIndented(depth, "RESULT: (Actuators not yet supported)\n");
    return 0;
}
