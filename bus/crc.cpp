/*
 * Advances two process-wide checksums one byte at a time, so a block may be fed in several pieces
 * as long as nothing resets the state between them.
 */
#include "bus/crc.h"

#include "core/crc8.h"

std::uint8_t Crc8State = 0;
std::uint16_t Crc16State = 0;

namespace {

// 1 when the nibble has an odd number of set bits.
constexpr std::uint8_t NibbleParity[16] = {0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0};

} // namespace

std::uint8_t Crc8Update(std::uint8_t byte) {
    Crc8State = core::Crc8Step(Crc8State, byte);
    return Crc8State;
}

std::uint16_t Crc16Update(std::uint16_t byte) {
    const std::uint16_t c = (byte ^ Crc16State) & 0xFF;
    Crc16State = static_cast<std::uint16_t>(Crc16State >> 8);
    // From state 0, byte 0x01 has odd parity: 0xC001, then 0x0040 and 0x0080 folded in, give
    // 0xC0C1.
    if (NibbleParity[c & 0x0F] ^ NibbleParity[c >> 4]) {
        Crc16State ^= 0xC001;
    }
    Crc16State ^= static_cast<std::uint16_t>(c << 6);
    Crc16State ^= static_cast<std::uint16_t>(c << 7);
    return Crc16State;
}
