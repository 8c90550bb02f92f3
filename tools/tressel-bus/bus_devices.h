// The devices a tool command meets: selecting one by ROM, finding its kind by the exchanges it
// answers, and switching the branches of couplers and switches on and back. Every exchange goes
// through the device transactions of bus/, with their parameters in the variable registry.
#pragma once

#include "core/device_kind.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using RomBytes = std::array<std::uint8_t, 8>; // ROM order: the first byte is the family byte

// A printed ROM to its bytes; nothing when the text is not 16 hex digits.
std::optional<RomBytes> ParseRomText(std::string_view text);

// Every device the search reaches now, in search order.
std::vector<RomBytes> SearchNow();

// Makes `rom` the current device and confirms it is there: 1 yes, 0 no.
int SelectRom(const RomBytes& rom);

// Asks the current device, selected before, which kind it is (None: none it answers as). Only
// exchanges without lasting effect are used, and the counter read, whose command byte switches a
// coupler's main branch on, comes after the coupler has had its chance to answer.
core::DeviceKind ProbeDeviceKind();

// One branch on a device's path: a coupler's main (0) or auxiliary (1) branch, or a switch's
// channel 0 or 1.
struct BranchStep {
    RomBytes rom{};
    core::DeviceKind kind = core::DeviceKind::Coupler; // Coupler or Switch
    int branch = 0;
};

// "COUPLER:main", "COUPLER:aux", "SWITCH:0" or "SWITCH:1"; nothing for any other text.
std::optional<BranchStep> ParseBranchStep(std::string_view text);

// The step in the form ParseBranchStep reads.
std::string BranchStepText(const BranchStep& step);

// Which outputs of a coupler or switch were on (bit 0 main / channel 0, bit 1 aux / channel 1).
struct SavedOutputs {
    std::uint8_t on = 0;
};

// The exchange of OpenBranch that failed: the select, the read of the outputs, the switch.
enum class BranchExchange { Select, ReadOutputs, Switch };

// Selects the step's device, checks it answers as its kind, keeps its outputs in `saved` and
// switches the step's branch on. `exclusive`: every other output of the device goes off (a
// coupler has only one branch on at a time anyway). 1 on success; else 0, `why` says what
// failed and `failed` (when given) which exchange.
int OpenBranch(const BranchStep& step, bool exclusive, SavedOutputs* saved, std::string* why,
               BranchExchange* failed = nullptr);

// Puts the outputs of the step's device back as `saved` holds them. 1 on success, else 0.
int RestoreBranch(const BranchStep& step, const SavedOutputs& saved);
