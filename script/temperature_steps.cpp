// The steps of a temperature reading: recall the calibration, start a conversion, read; and for
// thermometers converted together, the select that converts the segment and reads.
#include "bus/conversion_wait.h"
#include "bus/device_transactions.h"
#include "bus/segment_conversion.h"
#include "bus/thermometer_reading.h"
#include "core/rom.h"
#include "platform/os/os_clock.h"
#include "registry/variable_registry.h"
#include "script/step_context.h"

#include <bit>
#include <cstring>

namespace {

constexpr int kTemperatureBytes = 4;

// How long the segment's last conversion was given: the slowest thermometer known then.
std::uint32_t SegmentWaitMs = 0;

// The reading that confirmed the device in SelectByReadingStep, for the read step right after
// it; it belongs to the device current then.
struct HeldReading {
    bool held = false;
    std::uint8_t rom[core::kRomSize] = {};
    ScratchpadTemperature reading;
};

HeldReading Held;

// The held reading when it is of the current device; it is taken only once, and only by the
// script that converts together (the one whose select holds it).
bool TakeHeldReading(ScratchpadTemperature* reading) {
    if (!Held.held || CurrentConvertMode() != ConvertMode::Together)
        return false;
    Held.held = false;
    std::uint8_t rom[core::kRomSize];
    ReadCurrentRom(rom);
    if (std::memcmp(rom, Held.rom, sizeof rom) != 0)
        return false;
    *reading = Held.reading;
    return true;
}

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
    ScratchpadTemperature reading;
    ScratchpadTemperature held;
    ThermometerRead outcome = ThermometerRead::Failed;
    if (!TakeHeldReading(&held)) {
        // The conversion this script started is waited for first; the level is normal after.
        outcome = ReadBelievedThermometer(&reading);
    } else if (held.conversionMs > SegmentWaitMs) {
        // Slower than any thermometer known when the segment converted: it converts alone.
        BusNormalLevel();
        outcome = TemperatureStartConversion() == 1 ? ReadBelievedThermometer(&reading)
                                                    : ThermometerRead::Failed;
    } else {
        BusNormalLevel();
        outcome = ConfirmThermometerReading(held, &reading);
    }
    if (outcome != ThermometerRead::Good) {
        SetStepMessage(ctx, "Error, could not read temperature");
        // Why, where the scratchpad itself was sound: it goes with the failed reading.
        if (const char* reason = ThermometerReadReason(outcome)) {
            AppendStepMessage(ctx, ": ");
            AppendStepMessage(ctx, reason);
        }
        return StepAbort;
    }
    const float celsius = reading.celsius;
    if (!ResultHolds(ctx, kTemperatureBytes)) {
        return StepAbort;
    }
    PutResultWord(ctx, 0, std::bit_cast<std::uint32_t>(celsius)); // IEEE single, little-endian
    SetStepMessage(ctx, "Temperature read success: %5.1f C, %5.1f F\n", celsius,
                   celsius * 9 * 0.2 + 32);
    return StepNext;
}

// The select of a thermometer converted together. The segment converts first when its last
// conversion is old (one command for every thermometer, the bus held at conversion level for
// the wait); then the device's reading confirms it, which saves the confirmed select. Texts and
// outcomes are those of SelectDeviceStep: a bus with no device on it (the conversion finds none)
// or a device that is not there fails and is tried again as there; one whose answer was
// corrupted is found, and the read step reads it again.
int SelectByReadingStep(const StepContext& ctx) {
    Held = HeldReading{};
    BusNormalLevel();
    // A shorter address shows zeros for the bytes it lacks; the select fails for it before any
    // bus traffic.
    std::uint8_t rom[core::kRomSize] = {};
    const int addressBytes = ReadVariable(TsNetAddress, rom, core::kRomSize);
    int found = 0;
    if (addressBytes == core::kRomSize) {
        bool converted = SegmentConverted();
        if (!converted && ConvertAllTemperatures() == 1) {
            // Once for the segment, as long as its slowest thermometer needs.
            SegmentWaitMs = SlowestConversionMs();
            OsSleep(SegmentWaitMs);
            BusNormalLevel();
            MarkSegmentConverted();
            converted = true;
        }
        ScratchpadTemperature reading;
        int read = 0;
        found = converted ? SelectThermometerByReading(&reading, &read) : 0;
        if (read) {
            Held.held = true;
            ReadCurrentRom(Held.rom);
            Held.reading = reading;
            // The segment's next conversion waits for the slowest of those it read.
            NoteConversionMs(Held.rom, reading.conversionMs);
        }
    }
    return SelectOutcome(ctx, found, rom);
}
