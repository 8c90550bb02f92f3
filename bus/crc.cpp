#include "bus/crc.h"

#include <array>

std::uint8_t Crc8State = 0;
std::uint16_t Crc16State = 0;

namespace {

// Entry i: i shifted eight times through the reflected polynomial.
constexpr std::array<std::uint8_t, 256> MakeCrc8Table() {
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        auto value = static_cast<std::uint8_t>(i);
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1) ? static_cast<std::uint8_t>((value >> 1) ^ 0x8C)
                                : static_cast<std::uint8_t>(value >> 1);
        }
        table[static_cast<std::size_t>(i)] = value;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> Crc8Table = MakeCrc8Table();
static_assert(Crc8Table[1] == 0x5E && Crc8Table[2] == 0xBC && Crc8Table[3] == 0xE2 &&
              Crc8Table[4] == 0x61);

// 1 when the nibble has an odd number of set bits.
constexpr std::uint8_t NibbleParity[16] = {0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0};

} // namespace

std::uint8_t Crc8Update(std::uint8_t byte) {
    Crc8State = Crc8Table[static_cast<std::uint8_t>(Crc8State ^ byte)];
    return Crc8State;
}

std::uint16_t Crc16Update(std::uint16_t byte) {
    const std::uint16_t c = (byte ^ Crc16State) & 0xFF;
    Crc16State = static_cast<std::uint16_t>(Crc16State >> 8);
    if (NibbleParity[c & 0x0F] ^ NibbleParity[c >> 4]) {
        Crc16State ^= 0xC001;
    }
    Crc16State ^= static_cast<std::uint16_t>(c << 6);
    Crc16State ^= static_cast<std::uint16_t>(c << 7);
    return Crc16State;
}
