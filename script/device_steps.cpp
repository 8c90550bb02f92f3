// The steps that address devices by ROM: select the tag's device, check a list of ROM switches.
#include "bus/device_transactions.h"
#include "core/rom.h"
#include "registry/variable_registry.h"
#include "script/step_context.h"

namespace {

constexpr int kInitStateMax = 255;

} // namespace

int SelectDeviceStep(const StepContext& ctx) {
    const int found = SelectDevice();
    // A shorter address shows zeros for the bytes it lacks (the select has failed then).
    std::uint8_t rom[core::kRomSize] = {};
    ReadVariable(TsNetAddress, rom, core::kRomSize);
    return SelectOutcome(ctx, found, rom);
}

// One ROM of the list per run of the step; the step counter is the index of the next one.
int CheckRomSwitchesStep(const StepContext& ctx) {
    std::uint8_t list[kInitStateMax];
    const int n = ReadVariable(InitState, list, kInitStateMax);
    if (n <= 0) {
        SetStepMessage(ctx, "Error, could not read init buffer in MIB");
        return StepAbort;
    }
    const int k = *ctx.stepCounter;
    if (k < 0 || k >= n / core::kRomSize) { // whole ROMs only: a short remainder is ignored
        SetStepMessage(ctx, "Last ROM switch checked");
        return StepNext;
    }
    const std::uint8_t* rom = list + core::kRomSize * k;
    char hex[core::kRomTextSize];
    RomToHex(hex, rom);
    SetStepMessage(ctx, "%s", hex);
    const bool on = CheckRomPresent(rom) != 0;
    AppendStepMessage(ctx, on ? " switch ON" : " switch OFF");
    if (k < ctx.size * 8) {
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << (k % 8));
        if (on) {
            ctx.result[k / 8] |= bit;
        } else {
            ctx.result[k / 8] &= static_cast<std::uint8_t>(~bit);
        }
    }
    ++*ctx.stepCounter;
    return StepRun;
}
