// The steps of a temperature reading: recall the calibration, start a conversion, read.
#include "bus/bus_globals.h"
#include "bus/device_transactions.h"
#include "platform/zolt/zolt.h"
#include "script/step_context.h"

#include <bit>

namespace {

// Temperature device commands.
constexpr std::int16_t kRecallEECommand = 0xB8;
constexpr std::int16_t kConvertCommand = 0x44;

constexpr int kTemperatureBytes = 4;

} // namespace

int RecallEEStep(const StepContext& ctx) {
    if (ZTAccess(BusSession, DriverStateBuffer) == 1) {
        ZTTouchByte(BusSession, kRecallEECommand);
        SetStepMessage(ctx, "Recall EE send successfully");
        return StepNext;
    }
    SetStepMessage(ctx, "Error, could not access the device");
    return CountedFailure(ctx, StepRetry);
}

int StartConversionStep(const StepContext& ctx) {
    if (ZTAccess(BusSession, DriverStateBuffer) == 1) {
        // The conversion draws its power from the bus: hold it at conversion level from the
        // command byte on.
        ZTTresselLevel(BusSession, 0, 1, 2);
        ZTTouchByte(BusSession, kConvertCommand);
        SetStepMessage(ctx, "Sent start temperature conversion");
        return StepNext;
    }
    SetStepMessage(ctx, "Error, could not access the device");
    return CountedFailure(ctx, StepRetry);
}

int ReadTemperatureStep(const StepContext& ctx) {
    ZTTresselLevel(BusSession, 0, 0, 0); // back to normal level, whatever comes next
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
