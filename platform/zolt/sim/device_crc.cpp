/*
 * Advances a device checksum by one byte, lowest bit first, so a caller chains calls by passing
 * each result back in.
 */
#include "platform/zolt/sim/device_crc.h"

namespace zolt {

// From 0, the byte 0x01 gives 0x5E.
std::uint8_t DeviceCrc8(std::uint8_t crc, std::uint8_t byte) {
    for (int bit = 0; bit < 8; ++bit) {
        const bool feedback = ((crc ^ (byte >> bit)) & 1) != 0;
        crc = static_cast<std::uint8_t>(crc >> 1);
        if (feedback) {
            crc ^= 0x8C; // 0x31 reflected
        }
    }
    return crc;
}

// From 0, the byte 0x01 gives 0xC0C1.
std::uint16_t DeviceCrc16(std::uint16_t crc, std::uint8_t byte) {
    for (int bit = 0; bit < 8; ++bit) {
        const bool feedback = ((crc ^ (byte >> bit)) & 1) != 0;
        crc = static_cast<std::uint16_t>(crc >> 1);
        if (feedback) {
            crc ^= 0xA001; // 0x8005 reflected
        }
    }
    return crc;
}

} // namespace zolt
