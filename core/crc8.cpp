/*
 * Computes a CRC-8 one byte at a time through a 256-entry table built at compile time, so each
 * step is one XOR and one lookup.
 */
#include "core/crc8.h"

#include <array>

namespace core {

namespace {

// Entry i: i shifted eight times through the reflected polynomial.
constexpr std::array<std::uint8_t, 256> MakeCrc8Table() {
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        auto value = static_cast<std::uint8_t>(i);
        for (int bit = 0; bit < 8; ++bit) {
            // Bits leave at the low end, and 0x8C is folded in when a 1 falls out. Entry 1 runs
            // through 0x8C, 0x46, 0x23, 0x9D, 0xC2, 0x61 and 0xBC to 0x5E.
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

} // namespace

std::uint8_t Crc8Step(std::uint8_t crc, std::uint8_t byte) {
    return Crc8Table[static_cast<std::uint8_t>(crc ^ byte)];
}

std::uint8_t Crc8(const std::uint8_t* bytes, int count) {
    std::uint8_t crc = 0;
    // A null pointer or a negative count skips the loop and gives 0.
    for (int i = 0; bytes != nullptr && i < count; ++i) {
        crc = Crc8Step(crc, bytes[i]);
    }
    return crc;
}

} // namespace core
