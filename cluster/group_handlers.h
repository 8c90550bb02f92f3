// The group handlers that give a walked tag its effect. The walker calls them through the
// variable registry as handler(flag, depth): flag CallAtStart (4) or CallAtEnd (8), depth the
// number of registered groups around the group. Each prints at level 2 of the output router and
// returns 0 (the walker does not use the result).
#pragma once

// TsBranch, at start and end: switches the branch device on at the start (and saves it on the
// branch stack) and off at the end (restored from the stack).
int BranchHandler(int flag, int depth);

// TsCluster, at start and end: the cluster's heading and description, then its closing line.
int ClusterHandler(int flag, int depth);

// TsSensor, at the end: runs the script of the sensor's AccessMethod and prints its RESULT line.
int SensorHandler(int flag, int depth);

// TsActuator, at the end: only says that actuators are not supported.
int ActuatorHandler(int flag, int depth);
