// Inside the script library only: what one step operation is given and the helpers they share.
#pragma once

#include "core/rom.h"
#include "script/script_step.h"

#include <cstdint>

struct StepContext {
    int* stepCounter;
    int* errorCount;
    char* message;
    int messageSize;
    std::uint8_t* result; // null exactly when size is 0
    int size;
};

// Replaces the step's message. The format is always one of the operations' own literals.
void SetStepMessage(const StepContext& ctx, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Appends to the step's message, within its size.
void AppendStepMessage(const StepContext& ctx, const char* text);

// A counted failure: the error count goes up by one; gives `result`.
int CountedFailure(const StepContext& ctx, int result);

// The end of a device select: the message names the device by `rom` and says whether it was
// found; a device not found is a counted failure, retried.
int SelectOutcome(const StepContext& ctx, int found, const std::uint8_t rom[core::kRomSize]);

// 1 when the result holds at least `bytes` bytes. Otherwise the message says the result is too
// small and 0 is returned; the step then aborts.
int ResultHolds(const StepContext& ctx, int bytes);

// Little-endian 32-bit word `index` of the result (caller has checked the size).
void PutResultWord(const StepContext& ctx, int index, std::uint32_t value);
std::uint32_t ResultWord(const StepContext& ctx, int index);

// One function per operation, each returning the StepResult it decided.
int SetupStep(const StepContext& ctx);
int AcquireSessionStep(const StepContext& ctx);
int ReleaseSessionStep(const StepContext& ctx);
int DelayStep(const StepContext& ctx);
int FinishedStep(const StepContext& ctx);
int RecallEEStep(const StepContext& ctx);
int StartConversionStep(const StepContext& ctx);
int ReadTemperatureStep(const StepContext& ctx);
int SelectDeviceStep(const StepContext& ctx);
int SelectByReadingStep(const StepContext& ctx);
int CheckRomSwitchesStep(const StepContext& ctx);
int SetSwitchStep(const StepContext& ctx);
int SetCouplerStep(const StepContext& ctx);
int ReadSwitchLevelStep(const StepContext& ctx);
int ReadSwitchActivityStep(const StepContext& ctx);
int ReadCouplerLevelStep(const StepContext& ctx);
int ReadCouplerActivityStep(const StepContext& ctx);
int ReadCounterStep(const StepContext& ctx);
int ReadTagStep(const StepContext& ctx);
