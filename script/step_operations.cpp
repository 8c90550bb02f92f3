#include "script/step_operations.h"

#include "bus/bus_globals.h"
#include "platform/zolt/zolt.h"
#include "script/step_context.h"

namespace {

using StepFunction = int (*)(const StepContext& ctx);

// Indexed by operation number.
constexpr StepFunction kStepFunctions[kStepOperationCount] = {
    SetupStep,               // OpSetup
    RecallEEStep,            // OpRecallEE
    DelayStep,               // OpDelay
    StartConversionStep,     // OpStartConversion
    ReadTemperatureStep,     // OpReadTemperature
    FinishedStep,            // OpFinished
    AcquireSessionStep,      // OpAcquireSession
    ReleaseSessionStep,      // OpReleaseSession
    SelectDeviceStep,        // OpSelectDevice
    SetSwitchStep,           // OpSetSwitch
    CheckRomSwitchesStep,    // OpCheckRomSwitches
    ReadCounterStep,         // OpReadCounter
    ReadTagStep,             // OpReadTag
    ReadSwitchLevelStep,     // OpReadSwitchLevel
    ReadSwitchActivityStep,  // OpReadSwitchActivity
    SetCouplerStep,          // OpSetCoupler
    ReadCouplerLevelStep,    // OpReadCouplerLevel
    ReadCouplerActivityStep, // OpReadCouplerActivity
    SelectByReadingStep,     // OpSelectByReading
};

} // namespace

int DoStep(const ScriptStep& step, int* stepCounter, int* state, int* errorCount, char* message,
           int messageSize, std::uint8_t* result, int size) {
    // A message has to go somewhere even when the caller gave no room for one.
    char scratch[kStepMessageSize];
    if (message == nullptr || messageSize <= 0) {
        message = scratch;
        messageSize = sizeof scratch;
    }
    if (result == nullptr || size < 0) {
        size = 0;
    }
    const StepContext ctx{
        stepCounter, errorCount, message, messageSize, size > 0 ? result : nullptr, size};

    int outcome;
    if (step.operation >= 0 && step.operation < kStepOperationCount) {
        outcome = kStepFunctions[step.operation](ctx);
    } else {
        SetStepMessage(ctx, "Tressel Step not known\n");
        ZTEndSession(BusSession);
        outcome = StepAbort;
    }
    *state = outcome;
    return outcome;
}
