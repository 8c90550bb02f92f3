// Integers held as bytes, as tags, registry variables, script results and device answers hold
// them.
//
// The one rule for a value of n bytes: byte k is shifted left by 8k (little-endian) or by
// 8(n - 1 - k) (big-endian, first byte most significant), the shift taken modulo 32, and OR-ed
// into a 32-bit value that starts at 0. Up to four bytes this is the plain number; a fifth or
// later byte is OR-ed onto the low-order bytes again rather than pushing earlier bytes out, which
// is how the tag listing and the cluster revision read overlong values.
#pragma once

#include <cstdint>

namespace core {

// The n = `count` bytes read little-endian by the rule above; 0 for no bytes.
std::uint32_t LoadLittleEndian(const std::uint8_t* bytes, int count);

// The n = `count` bytes read big-endian by the rule above; 0 for no bytes.
std::uint32_t LoadBigEndian(const std::uint8_t* bytes, int count);

} // namespace core
