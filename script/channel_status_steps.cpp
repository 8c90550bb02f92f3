// The steps that read the level or activity state of the two channels of a dual-channel switch or
// a branch coupler into result byte 0, with the tag's ChannelMask in byte 1.
#include "bus/device_transactions.h"
#include "registry/variable_registry.h"
#include "script/step_context.h"

namespace {

constexpr int kStatusResultBytes = 2;
// The coupler command that switches all its outputs off, confirmed by its echo.
constexpr std::uint8_t kCouplerAllOutputsOff = 0x66;

enum class StatusKind { Level, Activity };

// Result bytes from the status byte `s` and `channels` (its two-channel state), or the
// too-small abort.
int StoreChannelState(const StepContext& ctx, StatusKind kind, std::uint8_t s,
                      std::uint8_t channels) {
    SetStepMessage(
        ctx, kind == StatusKind::Level ? "Switch State read: %02X" : "Raw switch state read: %02X",
        s);
    if (!ResultHolds(ctx, kStatusResultBytes)) {
        return StepAbort;
    }
    std::uint8_t mask = 0;
    ReadVariable(ChannelMask, &mask, 1);
    ctx.result[0] = channels;
    ctx.result[1] = mask;
    return StepNext;
}

int ReadFailed(const StepContext& ctx) {
    SetStepMessage(ctx, "Error, reading switch info");
    return CountedFailure(ctx, StepRetry);
}

// Switch info byte: bits 2-3 sensed levels, bits 4-5 activity latches.
std::uint8_t SwitchLevels(std::uint8_t s) {
    return (s >> 2) & 3;
}
std::uint8_t SwitchActivity(std::uint8_t s) {
    return (s >> 4) & 3;
}

// Coupler status byte: channel 0's level in bit 1, channel 1's in bit 3; activity in bits 4-5.
std::uint8_t CouplerLevels(std::uint8_t s) {
    return ((s >> 1) & 1) | ((s >> 2) & 2);
}
std::uint8_t CouplerActivity(std::uint8_t s) {
    return (s >> 4) & 3;
}

} // namespace

int ReadSwitchLevelStep(const StepContext& ctx) {
    std::uint8_t s = 0;
    if (!SwitchChannelAccess(1, &s)) {
        return ReadFailed(ctx);
    }
    return StoreChannelState(ctx, StatusKind::Level, s, SwitchLevels(s));
}

int ReadSwitchActivityStep(const StepContext& ctx) {
    std::uint8_t s = 0;
    if (!SwitchChannelAccess(0, &s)) {
        return ReadFailed(ctx);
    }
    const int outcome = StoreChannelState(ctx, StatusKind::Activity, s, SwitchActivity(s));
    std::uint8_t ignored = 0;
    SwitchChannelAccess(1, &ignored); // clear the latches for the next reading, whatever it gives
    return outcome;
}

int ReadCouplerLevelStep(const StepContext& ctx) {
    std::uint8_t s = 0;
    if (!CouplerReadStatus(&s)) {
        return ReadFailed(ctx);
    }
    return StoreChannelState(ctx, StatusKind::Level, s, CouplerLevels(s));
}

int ReadCouplerActivityStep(const StepContext& ctx) {
    std::uint8_t s = 0;
    if (!CouplerReadStatus(&s)) {
        return ReadFailed(ctx);
    }
    const int outcome = StoreChannelState(ctx, StatusKind::Activity, s, CouplerActivity(s));
    // An activity reading leaves the coupler with all outputs off; what the command gives does not
    // change the reading.
    CouplerCommand(kCouplerAllOutputsOff, 1);
    return outcome;
}
