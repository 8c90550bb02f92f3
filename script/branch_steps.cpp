// The steps that set the channels of a dual-channel switch or a branch coupler.
#include "bus/device_transactions.h"
#include "script/step_context.h"

namespace {

constexpr int kBranchResultBytes = 4;

// The outcome goes into the result as well as into the state.
int RecordBranchOutcome(const StepContext& ctx, int set) {
    if (!ResultHolds(ctx, kBranchResultBytes)) {
        return StepAbort;
    }
    PutResultWord(ctx, 0, set ? 1u : 0u);
    if (set) {
        SetStepMessage(ctx, "Branch state set");
        return StepNext;
    }
    SetStepMessage(ctx, "Error, setting branch state");
    return CountedFailure(ctx, StepRetry);
}

} // namespace

int SetSwitchStep(const StepContext& ctx) {
    return RecordBranchOutcome(ctx, SwitchWriteStatus());
}

int SetCouplerStep(const StepContext& ctx) {
    return RecordBranchOutcome(ctx, CouplerSetBranch());
}
