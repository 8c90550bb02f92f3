// The step record of a bus script, the step operations it can name, and the outcome a
// step reports to the runner.
#pragma once

#include <cstdint>

// A step's text: at most 51 characters, NUL-terminated, the rest zero.
inline constexpr int kStepTextSize = 52;

struct ScriptStep {
    std::int32_t operation; // a StepOperation
    char text[kStepTextSize];
};

enum StepOperation : std::int32_t {
    OpSetup = 0,
    OpRecallEE = 1,
    OpDelay = 2,
    OpStartConversion = 3,
    OpReadTemperature = 4,
    OpFinished = 5,
    OpAcquireSession = 6,
    OpReleaseSession = 7,
    OpSelectDevice = 8,
    OpSetSwitch = 9,
    OpCheckRomSwitches = 10,
    OpReadCounter = 11,
    OpReadTag = 12,
    OpReadSwitchLevel = 13,
    OpReadSwitchActivity = 14,
    OpSetCoupler = 15,
    OpReadCouplerLevel = 16,
    OpReadCouplerActivity = 17,
    OpSelectByReading = 18,
};

inline constexpr int kStepOperationCount = 19;

// What the runner does next.
enum StepResult : int {
    StepNext = 0,  // go on to the next step
    StepEnd = 1,   // the script has ended normally
    StepRun = 2,   // run the current step (again), not counted
    StepAbort = 3, // non-recoverable error
    StepRetry = 4, // a counted failure: run again unless there were too many
};

// A script's result is a caller-owned byte buffer and its size in bytes, passed as a pair
// (result, size) to RunScript and DoStep. The buffer may be null when the size is 0.

// Room for one step message, NUL included.
inline constexpr int kStepMessageSize = 256;
