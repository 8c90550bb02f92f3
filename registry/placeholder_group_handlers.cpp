// Placeholder group handlers: not built yet (see the header). They print nothing and return 0.
#include "registry/placeholder_group_handlers.h"

int PlaceholderBranchHandler(int, int) {
    return 0;
}
int PlaceholderSensorHandler(int, int) {
    return 0;
}
int PlaceholderActuatorHandler(int, int) {
    return 0;
}
int PlaceholderClusterHandler(int, int) {
    return 0;
}
