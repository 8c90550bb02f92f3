/*
 * Binds the handlers one after another; `&=` evaluates each call, so a failed binding does not
 * stop the later ones.
 */
#include "cluster/handler_binding.h"

#include "cluster/group_handlers.h"
#include "registry/group_binding.h"

int BindClusterHandlers() {
    int bound = BindGroupHandler(TsBranch, BranchHandler);
    bound &= BindGroupHandler(TsSensor, SensorHandler);
    bound &= BindGroupHandler(TsActuator, ActuatorHandler);
    bound &= BindGroupHandler(TsCluster, ClusterHandler);
    return bound;
}
