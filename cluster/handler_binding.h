// Hands the four group handlers to the variable registry, whose group rows start unbound: until
// this is called a walk stores values but calls no handler. The application calls it once at
// start-up, before the first walk.
#pragma once

// Binds BranchHandler, SensorHandler, ActuatorHandler and ClusterHandler to the rows of TsBranch,
// TsSensor, TsActuator and TsCluster. Result 1 when all four were bound, else 0. Calling it again
// changes nothing.
int BindClusterHandlers();
