// Device ROMs as the simulated network holds them: the program's ROM value, in ROM byte order.
#pragma once

#include "core/hex_text.h"
#include "core/rom.h"

#include <string_view>

namespace zolt {

using Rom = core::Rom;
using core::HexDigitValue;
using core::kRomTextSize;

// Reads 16 hex digits written the way the program prints a ROM: the last byte first.
// Returns false, leaving `rom` alone, on any other text.
bool ParseRomText(std::string_view text, Rom* rom);

bool SameRom(const Rom& a, const Rom& b);

// Order of a binary ROM search: bits compared from bit 0 of byte 0 upward, 0 before 1.
bool SearchOrderLess(const Rom& a, const Rom& b);

} // namespace zolt
