// Bus time: what each bus operation takes at standard speed. The simulated backend charges it
// to the clock after every operation, so a pass on the simulator takes the time a real bus
// would (NETWORK.md, "Bus time", gives the figures). The virtual clock moves on at once; the
// real clock waits, so a process on the simulator runs at a real bus's pace.
#pragma once

#include <cstdint>

namespace zolt {

// Reset pulse, presence wait and recovery.
inline constexpr std::uint32_t kResetMicros = 960;
// One bit slot with its recovery time; eight make a byte.
inline constexpr std::uint32_t kSlotMicros = 70;
inline constexpr std::uint32_t kByteMicros = 8 * kSlotMicros;
inline constexpr std::uint32_t kRomBits = 64;
// A select: reset, match-ROM command, the eight ROM bytes.
inline constexpr std::uint32_t kSelectMicros = kResetMicros + 9 * kByteMicros;
// A search step, also a confirmed select: reset, search command, and per ROM bit two read slots
// (the bit and its complement) and one write slot.
inline constexpr std::uint32_t kSearchMicros =
    kResetMicros + kByteMicros + 3 * kRomBits * kSlotMicros;
// A memory page: a select, the 3-byte read command, 32 data bytes, the 2-byte CRC-16.
inline constexpr std::uint32_t kPageBytes = 32;
inline constexpr std::uint32_t kPageMicros = kSelectMicros + (3 + kPageBytes + 2) * kByteMicros;

// Bus time owed to the clock: moves it on in whole milliseconds and carries the rest, so many
// short operations add up to what they take together.
class BusClock {
  public:
    // `micros` of bus time pass; nothing when `timed` is false (a network without bus time).
    void Charge(bool timed, std::uint64_t micros);

  private:
    std::uint64_t carryMicros_ = 0;
};

} // namespace zolt
