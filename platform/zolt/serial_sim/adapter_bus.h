// What the bus behind a simulated serial adapter does with each character: a reset, a bit
// slot, or garbage when it came at a speed that is neither. The simulated network's devices
// answer through a simulated backend of the adapter's own; the ROM search is played bit by bit
// here, since the program chooses each write slot from the two read slots before it.
#pragma once

#include "platform/zolt/sim/rom.h"
#include "platform/zolt/sim/sim_backend.h"

#include <cstdint>
#include <random>
#include <vector>

namespace zolt {

class AdapterBus {
  public:
    // The characters received at `baud`; their echoes are appended to `echo` as soon as they
    // are known (a byte's eight slots once the eighth has come).
    void Receive(const std::uint8_t* chars, std::size_t count, int baud, bool strongPullup,
                 std::vector<std::uint8_t>* echo);

    // The line went quiet in the middle of a byte: its slots are answered as the bus carried
    // them with no device sending (the devices lose step until the next reset). False when
    // there was nothing to answer.
    bool Quiet(std::vector<std::uint8_t>* echo);
    bool PartByte() const { return !slots_.empty(); }

  private:
    enum class Phase { Silent, RomCommand, MatchRom, Search, Function };

    void Reset(std::uint8_t c, std::vector<std::uint8_t>* echo);
    void Slot(std::uint8_t c, bool strongPullup, std::vector<std::uint8_t>* echo);
    void SearchSlot(std::uint8_t c, std::vector<std::uint8_t>* echo);
    std::uint8_t Byte(std::uint8_t master, bool strongPullup);

    SimulatedBackend sim_;
    bool begun_ = false;
    Phase phase_ = Phase::Silent;
    std::vector<std::uint8_t> slots_;
    Rom match_{};
    int matchBytes_ = 0;
    std::vector<Rom> searching_;
    int searchBit_ = 0;
    int searchSlot_ = 0;
};

} // namespace zolt
