// The counter reading step: each reading is stored with the tick count it was taken at.
#include "bus/device_transactions.h"
#include "platform/os/os_clock.h"
#include "script/step_context.h"

namespace {

// Four words: tick and count of the first reading, tick and count of a later one.
constexpr int kCounterResultBytes = 16;

} // namespace

int ReadCounterStep(const StepContext& ctx) {
    std::uint32_t count = 0;
    if (!ReadCounter(&count)) {
        SetStepMessage(ctx, "Error, reading counter value");
        return CountedFailure(ctx, StepRetry);
    }
    if (!ResultHolds(ctx, kCounterResultBytes)) {
        return StepAbort;
    }
    SetStepMessage(ctx, "Counter read: %d", static_cast<int>(count));
    // Word 0 is still 0 only before the first reading (the runner zeroed the result).
    const int first = ResultWord(ctx, 0) == 0 ? 0 : 2;
    PutResultWord(ctx, first, OsTickCount());
    PutResultWord(ctx, first + 1, count);
    return StepNext;
}
