/*
 * Parses printed ROMs and branch steps, searches and probes the bus, and switches coupler and
 * switch outputs so that a device behind them can be reached and the outputs put back later. The
 * device transactions take their inputs from the variable registry, so an operation first writes
 * the ROM, the channel mask and state or the page there and then runs the transaction. The current
 * device is shared state: probing and the output helpers select nothing themselves, so SelectRom
 * has to run before them. OpenBranch saves the outputs it finds before changing them, and
 * RestoreBranch selects the device again to write them back.
 */
#include "tools/tressel-bus/bus_devices.h"

#include "core/rom.h"

#include "bus/bus_globals.h"
#include "bus/device_transactions.h"
#include "platform/zolt/zolt.h"
#include "registry/variable_registry.h"
#include "tools/tressel-bus/hex_text.h"

#include <algorithm>

namespace {

// Bit 0 is main or channel 0, bit 1 auxiliary or channel 1, the same layout as SavedOutputs.
constexpr std::uint8_t kBothOutputs = 0x03;

// Coupler status: bit 0 main on, bit 2 auxiliary on. Bits 6 and 7 are always 0, so a status of
// FF is the bus left high by a device that is not a coupler.
constexpr std::uint8_t kCouplerMainOn = 0x01;
constexpr std::uint8_t kCouplerAuxOn = 0x04;
constexpr std::uint8_t kSilentBus = 0xFF;

void SetChannelVariables(std::uint8_t mask, std::uint8_t state) {
    WriteVariable(ChannelMask, &mask, 1);
    WriteVariable(ChannelState, &state, 1);
}

// The outputs that are on now, or nothing when the device does not answer as its kind.
std::optional<std::uint8_t> OutputsOn(core::DeviceKind kind) {
    if (kind == core::DeviceKind::Switch) {
        std::uint8_t info = 0;
        if (!SwitchChannelAccess(0, &info)) {
            return std::nullopt;
        }
        // The mask drops the level, activity and supply bits: info 0E ends in binary 10, which
        // inverts to 01, so only channel 0 is on.
        return static_cast<std::uint8_t>(~info & kBothOutputs); // flip-flop 0 = output on
    }
    std::uint8_t status = 0;
    if (!CouplerReadStatus(&status) || status == kSilentBus) {
        return std::nullopt;
    }
    // Moves the auxiliary bit from position 2 to position 1 so that both kinds share one layout: a
    // status with only bit 2 set gives 2.
    return static_cast<std::uint8_t>(((status & kCouplerMainOn) ? 1 : 0) |
                                     ((status & kCouplerAuxOn) ? 2 : 0));
}

// Acts on the current device. In `state` a 1 means on for both kinds, as OutputsOn returns it, not
// the inverted flip-flops of the info byte.
int SetOutputs(core::DeviceKind kind, std::uint8_t mask, std::uint8_t state) {
    SetChannelVariables(mask, state);
    return kind == core::DeviceKind::Switch ? SwitchWriteStatus() : CouplerSetBranch();
}

} // namespace

std::optional<RomBytes> ParseRomText(std::string_view text) {
    const auto bytes = ParsePrintedRom(text);
    if (!bytes) {
        return std::nullopt;
    }
    RomBytes rom{};
    // Relies on ParsePrintedRom giving at most the eight bytes that RomBytes holds.
    std::copy(bytes->begin(), bytes->end(), rom.begin());
    return rom;
}

std::vector<RomBytes> SearchNow() {
    std::vector<RomBytes> found;
    // Each ROM is copied out before ZTNext moves the search on. Any result below 1 ends the loop,
    // so a search that stops on an error returns what it had found until then.
    for (auto more = ZTFirst(BusSession, DriverStateBuffer); more >= 1;
         more = ZTNext(BusSession, DriverStateBuffer)) {
        RomBytes rom{};
        ReadCurrentRom(rom.data());
        found.push_back(rom);
    }
    return found;
}

int SelectRom(const RomBytes& rom) {
    WriteVariable(TsNetAddress, rom.data(), static_cast<int>(rom.size()));
    return SelectDevice();
}

// The first exchange that gets a valid answer decides the kind, so the order of the attempts is
// part of the result.
core::DeviceKind ProbeDeviceKind() {
    ScratchpadTemperature thermometer;
    if (ReadThermometer(&thermometer)) {
        // Both thermometers take the same commands; the scratchpad's layout tells them apart.
        return thermometer.layout == ScratchpadLayout::Sixteenth ? core::DeviceKind::FineTemperature
                                                                 : core::DeviceKind::Temperature;
    }
    std::uint8_t info = 0;
    if (SwitchChannelAccess(0, &info)) {
        return core::DeviceKind::Switch;
    }
    std::uint8_t status = 0;
    // Without the test for FF, an undriven bus could pass for a coupler and the counter would not
    // be tried.
    if (CouplerReadStatus(&status) && status != kSilentBus) {
        return core::DeviceKind::Coupler;
    }
    // ReadCounter takes its page from InitState, so page 0 is set here to keep a page left by an
    // earlier read from deciding the probe.
    const std::uint8_t firstPage = 0;
    WriteVariable(InitState, &firstPage, 1);
    std::uint32_t count = 0;
    if (ReadCounter(&count)) {
        return core::DeviceKind::Counter;
    }
    return core::DeviceKind::None;
}

// The word after the first colon fixes both kind and branch: "aux" gives a coupler with branch 1,
// "0" a switch with branch 0. The ROM is not checked against that kind here; a mismatch shows when
// OpenBranch reads the outputs.
std::optional<BranchStep> ParseBranchStep(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const auto rom = ParseRomText(text.substr(0, colon));
    const auto branch = text.substr(colon + 1);
    if (!rom) {
        return std::nullopt;
    }
    BranchStep step;
    step.rom = *rom;
    if (branch == "main" || branch == "aux") {
        step.kind = core::DeviceKind::Coupler;
        step.branch = branch == "main" ? 0 : 1;
    } else if (branch == "0" || branch == "1") {
        step.kind = core::DeviceKind::Switch;
        step.branch = branch == "0" ? 0 : 1;
    } else {
        return std::nullopt;
    }
    return step;
}

std::string BranchStepText(const BranchStep& step) {
    const char* branch = step.kind == core::DeviceKind::Coupler
                             ? (step.branch == 0 ? "main" : "aux")
                             : (step.branch == 0 ? "0" : "1");
    return core::RomText(step.rom.data()) + ":" + branch;
}

// `saved` is written after the read and before the switch: a failed select or read leaves it
// untouched, while a failed switch leaves the earlier outputs in it for RestoreBranch.
int OpenBranch(const BranchStep& step, bool exclusive, SavedOutputs* saved, std::string* why,
               BranchExchange* failed) {
    const std::string name =
        std::string(core::DeviceKindName(step.kind)) + " " + core::RomText(step.rom.data());
    // Gives the failure paths a place to write when the caller passes no `failed`; `why` has no
    // such fallback and must not be null.
    BranchExchange ignored;
    BranchExchange& at = failed != nullptr ? *failed : ignored;
    if (!SelectRom(step.rom)) {
        at = BranchExchange::Select;
        *why = name + " does not answer";
        return 0;
    }
    const auto on = OutputsOn(step.kind);
    if (!on) {
        at = BranchExchange::ReadOutputs;
        *why = core::RomText(step.rom.data()) + " does not answer as a " +
               core::DeviceKindName(step.kind);
        return 0;
    }
    saved->on = *on;
    const auto bit = static_cast<std::uint8_t>(1u << step.branch);
    // For switch channel 1, `bit` is 2. With `exclusive` the mask is 3, so channel 0 goes off;
    // without it the mask is 2 and channel 0 stays as it was.
    const std::uint8_t mask =
        (exclusive || step.kind == core::DeviceKind::Coupler) ? kBothOutputs : bit;
    if (!SetOutputs(step.kind, mask, bit)) {
        at = BranchExchange::Switch;
        *why = name + " did not switch " + BranchStepText(step) + " on";
        return 0;
    }
    return 1;
}

// Selects again because another device may have become current since OpenBranch. Along a path the
// farthest step has to be restored first, since turning an outer branch off cuts off the devices
// behind it.
int RestoreBranch(const BranchStep& step, const SavedOutputs& saved) {
    if (!SelectRom(step.rom)) {
        return 0;
    }
    return SetOutputs(step.kind, kBothOutputs, saved.on);
}
