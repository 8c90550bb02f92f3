// The steps of a temperature reading: recall the calibration, start a conversion, read.
#include "bus/device_transactions.h"
#include "bus/segment_conversion.h"
#include "platform/os/os_clock.h"
#include "script/step_context.h"

#include <bit>

namespace {

constexpr int kTemperatureBytes = 4;

// The wait of a conversion: as long as the five 100 ms delays of a sensor converting on its own.
constexpr std::uint32_t kConversionWaitMs = 500;

} // namespace

int RecallEEStep(const StepContext& ctx) {
    if (TemperatureRecallCalibration() == 1) {
        SetStepMessage(ctx, "Recall EE send successfully");
        return StepNext;
    }
    SetStepMessage(ctx, "Error, could not access the device");
    return CountedFailure(ctx, StepRetry);
}

int StartConversionStep(const StepContext& ctx) {
    // The conversion draws its power from the bus: it is held at conversion level from the
    // command byte on.
    if (TemperatureStartConversion() == 1) {
        SetStepMessage(ctx, "Sent start temperature conversion");
        return StepNext;
    }
    SetStepMessage(ctx, "Error, could not access the device");
    return CountedFailure(ctx, StepRetry);
}

int ReadTemperatureStep(const StepContext& ctx) {
    BusNormalLevel(); // whatever comes next
    float celsius = 0.0f;
    if (!ReadTemperature(&celsius)) {
        SetStepMessage(ctx, "Error, could not read temperature");
        return StepAbort;
    }
    if (!ResultHolds(ctx, kTemperatureBytes)) {
        return StepAbort;
    }
    PutResultWord(ctx, 0, std::bit_cast<std::uint32_t>(celsius)); // IEEE single, little-endian
    SetStepMessage(ctx, "Temperature read success: %5.1f C, %5.1f F\n", celsius,
                   celsius * 9 * 0.2 + 32);
    return StepNext;
}

int ConvertSegmentStep(const StepContext& ctx) {
    if (SegmentConverted()) {
        SetStepMessage(ctx, "Segment converted together already");
        return StepNext;
    }
    if (ConvertAllTemperatures() != 1) {
        SetStepMessage(ctx, "Error, could not convert the segment");
        return CountedFailure(ctx, StepRetry);
    }
    // The bus stays at conversion level, powering every conversion, for the whole wait.
    OsSleep(kConversionWaitMs);
    BusNormalLevel();
    MarkSegmentConverted();
    SetStepMessage(ctx, "Segment converted together, waited 500ms");
    return StepNext;
}
