// The registry values the counter reports read: the scale factors and the unit name.
#pragma once

#include <cstdint>

#include "core/descriptor_code.h"

// Room for a copy of UnitName (at most 255 bytes) and its NUL.
inline constexpr int kUnitNameCopySize = 256;

// `ScaleFactorM` or `ScaleFactorD`: up to 4 stored bytes, least significant first. A missing
// factor, or one of 0, counts as 1.
std::uint32_t ScaleFactor(DescriptorCode code);

// Copies UnitName into `text` (of `textSize` bytes) ended at its stored length; an empty text
// when it has no value. Result: the bytes copied.
int ReadUnitName(char* text, int textSize);
