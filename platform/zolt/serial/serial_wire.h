// The characters that stand for bus traffic on a serial line whose transmit line pulls the bus
// low and whose receive line reads it back. A reset is one character at 9600 baud; every bit
// slot is one character at 115200 baud, a byte eight of them, least significant bit first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolt {

inline constexpr int kResetBaud = 9600;
inline constexpr int kSlotBaud = 115200;

// Sent at 9600 baud: start bit and four low bits hold the bus low for the reset pulse.
inline constexpr std::uint8_t kResetChar = 0xF0;
// Echoes of a reset: unchanged when nobody answered, 0x00 when the bus is held low.
inline constexpr std::uint8_t kShortedEcho = 0x00;
// A read slot or a "write 1" slot (only the start bit is low), and a "write 0" slot.
inline constexpr std::uint8_t kOneSlot = 0xFF;
inline constexpr std::uint8_t kZeroSlot = 0x00;
inline constexpr int kSlotsPerByte = 8;

// Figures for the time a line spends: a slot at 115200 baud, a reset at 9600 baud with the
// change of speed.
inline constexpr double kSlotMicrosOnLine = 86.8;
inline constexpr double kResetMicrosOnLine = 1040.0;

inline void EncodeByte(std::uint8_t byte, std::uint8_t* slots) {
    for (int bit = 0; bit < kSlotsPerByte; ++bit) {
        slots[bit] = ((byte >> bit) & 1) != 0 ? kOneSlot : kZeroSlot;
    }
}

// A slot echo carries 1 only when the bus stayed high for the whole character.
inline std::uint8_t DecodeByte(const std::uint8_t* slots) {
    std::uint8_t byte = 0;
    for (int bit = 0; bit < kSlotsPerByte; ++bit) {
        if (slots[bit] == kOneSlot) {
            byte = static_cast<std::uint8_t>(byte | (1u << bit));
        }
    }
    return byte;
}

} // namespace zolt
