// The steps that deal with the bus session and the bus as a whole.
#include "bus/bus_globals.h"
#include "platform/os/os_clock.h"
#include "platform/zolt/zolt.h"
#include "script/step_context.h"

namespace {

// The delay's message and the script texts name this time, and TemperatureScript relies on five of
// these delays for its conversion.
constexpr std::uint32_t kDelayMs = 100;

// ZTSetup's answers.
constexpr int kSetupDone = 1;
constexpr int kSetupShorted = 2;

} // namespace

// Only a shorted bus is tried again, up to the runner's limit; any other failure aborts at once.
int SetupStep(const StepContext& ctx) {
    const int answer = ZTSetup(BusSession);
    if (answer == kSetupDone) {
        SetStepMessage(ctx, "Tressel setup is success");
        return StepNext;
    }
    if (answer == kSetupShorted) {
        SetStepMessage(ctx, "Tressel shorted");
        return CountedFailure(ctx, StepRetry);
    }
    SetStepMessage(ctx, "Tressel Net has a hardware problem, abort");
    return StepAbort;
}

// Leaves the session in BusSession, which the later steps use. An answer of 0 returns StepRun
// without counting a failure, so the attempt limit does not end the wait, but a key press does.
int AcquireSessionStep(const StepContext& ctx) {
    BusSession = ZTExtendedStartSession(PortNum, PortType, nullptr);
    if (BusSession > 0) {
        SetStepMessage(ctx, "Session aquired");
        return StepNext;
    }
    if (BusSession == 0) {
        // Another process holds the port: wait for it, for as long as it takes.
        SetStepMessage(ctx, "Tressel Net in use by other process");
        return StepRun;
    }
    SetStepMessage(ctx, "Tressel Net not available");
    return StepAbort;
}

int ReleaseSessionStep(const StepContext& ctx) {
    ZTEndSession(BusSession);
    SetStepMessage(ctx, "Tressel Net released");
    return StepNext;
}

int DelayStep(const StepContext& ctx) {
    if (ZTValidSession(BusSession) == 1) {
        OsSleep(kDelayMs);
        SetStepMessage(ctx, "Session valid, delay 100ms complete");
        return StepNext;
    }
    SetStepMessage(ctx, "Error, session not valid.");
    // Aborts at the first failure: a script acquires its session once, so repeating the delay
    // would not bring it back.
    return CountedFailure(ctx, StepAbort);
}

int FinishedStep(const StepContext& ctx) {
    SetStepMessage(ctx, "Operation complete");
    return StepEnd;
}
