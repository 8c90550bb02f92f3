// Carrying out one step of a script.
#pragma once

#include "script/script_step.h"

#include <cstdint>

// Carries out the operation of `step`: makes its bus calls, writes its message into `message`
// (replacing the one before; kStepMessageSize bytes are enough for every message), stores what it
// found into `result`, adds 1 to `*errorCount` on a counted failure and sets `*state` to the
// StepResult for the runner, which it also returns.
//
// `stepCounter`, `state` and `errorCount` must point at the runner's values. `*stepCounter` is 0
// when the step starts; steps that work through a list within one step keep
// their place in it. `result` may be null when `size` is 0; a step whose result does not fit into
// `size` bytes aborts with "Result length of %d too small.\n" instead of writing past it.
int DoStep(const ScriptStep& step, int* stepCounter, int* state, int* errorCount, char* message,
           int messageSize, std::uint8_t* result, int size);
