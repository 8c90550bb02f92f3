// PLACEHOLDERS, NOT BUILT YET: the real BranchHandler, SensorHandler, ActuatorHandler and
// ClusterHandler come with the cluster actions. Until then the registry's four group rows are
// bound to these, which print nothing, do nothing and return 0, so a walk still stops at each
// group as it will with the real ones.
//
// To replace them: bind the real handlers with BindGroupHandler ("registry/group_binding.h") at
// start-up, then delete this header, its .cpp and their use in variable_registry.cpp (whose group
// rows may then start unbound).
#pragma once

int PlaceholderBranchHandler(int flag, int depth);
int PlaceholderSensorHandler(int flag, int depth);
int PlaceholderActuatorHandler(int flag, int depth);
int PlaceholderClusterHandler(int flag, int depth);
