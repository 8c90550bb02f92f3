// The CRC-8 that closes every ROM and temperature scratchpad on the bus: reflected, polynomial
// 0x31 (0x8C reflected), initial value 0, no final XOR. Bytes followed by their CRC leave 0.
#pragma once

#include <cstdint>

namespace core {

// The CRC after `byte` has gone through a register holding `crc`.
std::uint8_t Crc8Step(std::uint8_t crc, std::uint8_t byte);

// The CRC of `count` bytes from 0; 0 for no bytes.
std::uint8_t Crc8(const std::uint8_t* bytes, int count);

} // namespace core
