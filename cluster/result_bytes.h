// Reading the pieces of a script result without going past its end.
#pragma once

#include <cstdint>

// Byte `index` of the result, 0 when it lies beyond `size`.
std::uint8_t ResultByte(const std::uint8_t* result, int size, int index);

// Little-endian 32-bit word `index` (bytes 4 × index to 4 × index + 3); missing bytes count as 0.
std::uint32_t ResultWord(const std::uint8_t* result, int size, int index);
