// The devices' own checksums, computed bit by bit as a device's shift register does. They are
// deliberately separate from the program's CRC code, so that a fault on either side shows up as
// a failed transaction rather than cancelling out.
#pragma once

#include <cstdint>

namespace zolt {

// Reflected CRC-8, polynomial 0x31, initial value 0.
std::uint8_t DeviceCrc8(std::uint8_t crc, std::uint8_t byte);

// Reflected CRC-16, polynomial 0x8005, initial value 0. Devices send its complement.
std::uint16_t DeviceCrc16(std::uint16_t crc, std::uint8_t byte);

} // namespace zolt
