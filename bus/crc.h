// The two running checksums that validate device answers. Each is a single process-wide state;
// a transaction writes 0 into the state before its first byte and compares it with a fixed
// residue after the last.
#pragma once

#include <cstdint>

extern std::uint8_t Crc8State;
extern std::uint16_t Crc16State;

// A block followed by the complement of its CRC-16, low byte first, leaves this residue.
inline constexpr std::uint16_t kCrc16GoodResidue = 0xB001;

// Reflected CRC-8, polynomial 0x31 (0x8C reflected), initial 0, no final XOR: core/crc8.h, the
// one the ROM check uses too, run on Crc8State.
std::uint8_t Crc8Update(std::uint8_t byte);

// Reflected CRC-16, polynomial 0x8005 (0xA001 reflected), initial 0, no final XOR.
// Only the low 8 bits of `byte` count.
std::uint16_t Crc16Update(std::uint16_t byte);
