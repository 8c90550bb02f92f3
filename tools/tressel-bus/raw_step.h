// One step of `tressel-bus raw` as the user writes it: ROM:HEX (select the device, exchange HEX
// in one block) or wait:MS. Read apart from running, so every step is checked before the bus is
// touched, and so the reading can be fuzzed alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Long enough for any device exchange; the driver counts in 16 bits.
constexpr std::size_t kMaxRawBlockBytes = 1024;

struct RawStep {
    std::string text; // as given, for messages
    bool isWait = false;
    std::uint32_t waitMs = 0;
    std::vector<std::uint8_t> rom;   // ROM order, 8 bytes
    std::vector<std::uint8_t> block; // 1 to kMaxRawBlockBytes bytes
};

// False for anything but the two forms.
bool ParseRawStep(std::string_view text, RawStep* step);
