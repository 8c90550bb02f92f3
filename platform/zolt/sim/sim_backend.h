// The simulated network as a backend (port type 9): the bus operations played on the network of
// the process (network_store.h), with the state that belongs to the session (current ROM,
// selected device, search position, bus level, open files).
#pragma once

#include "platform/zolt/bus_backend.h"
#include "platform/zolt/sim/bus_time.h"
#include "platform/zolt/sim/device_transaction.h"
#include "platform/zolt/sim/rom.h"
#include "platform/zolt/sim/sim_network.h"

#include <cstddef>
#include <cstdint>

namespace zolt {

inline constexpr int kMaxOpenFiles = 4;

// Conversion level: armed for the next byte, then held until the master returns to normal or
// the bus sees other traffic.
enum class BusLevel { Normal, Primed, Strong };

struct OpenFileSlot {
    bool used = false;
    int device = -1;
    int file = -1;
    std::size_t position = 0;
};

struct SimSessionState {
    Rom currentRom{};
    bool romSet = false;
    DeviceTransaction transaction;
    bool searchStarted = false;
    bool searchEnded = false;
    Rom lastFound{};
    BusLevel level = BusLevel::Normal;
    // After a bare reset (ZTSetup) the next byte is a ROM command; after a skip-ROM every
    // device that answered the reset takes the next command.
    bool romCommandNext = false;
    bool everyDevice = false;
    OpenFileSlot files[kMaxOpenFiles];
};

class SimulatedBackend final : public BusBackend {
  public:
    const char* PortVersion() const override;

    bool PortAvailable(int port) override;
    void BeginSession(int port) override;
    void EndSession() override;
    bool SessionUsable() override;

    std::int16_t Setup() override;
    bool CurrentRom(std::uint8_t rom[kRomBytes]) override;
    void SetCurrentRom(const std::uint8_t rom[kRomBytes]) override;
    bool Access() override;
    bool StrongAccess() override;
    std::int16_t SearchFirst() override;
    std::int16_t SearchNext() override;
    std::int16_t SearchFamily(std::uint8_t family) override;
    int FileFamilies(std::uint8_t* families, int max) override;

    std::uint8_t TouchByte(std::uint8_t byte) override;
    void ArmConversionLevel() override;
    void NormalLevel() override;

    std::int16_t OpenFile(const ZtFileEntry& entry) override;
    std::int16_t ReadFile(std::int16_t handle, std::uint8_t* buffer,
                          std::int16_t maxBytes) override;
    std::int16_t CloseFile(std::int16_t handle) override;

  private:
    // Ends the conversion level if it is held, as any bus traffic does.
    void DropStrongLevel();
    // A reset pulse: ends the conversion level and the transaction under way. True when a
    // device answered with its presence pulse.
    bool ResetBus();
    // A byte after a bare reset: a skip-ROM, or the command that follows it, to every device.
    std::uint8_t SegmentByte(std::uint8_t master, bool armed);
    // The device of the current ROM when it answers, else -1.
    int CurrentDevice() const;
    std::int16_t SearchFrom(const Rom* after);
    // One search step that finds `found` (-1: none answered).
    std::int16_t SearchFound(int found);
    // The open file behind `handle`, or null.
    OpenFileSlot* FileFor(std::int16_t handle);
    // `micros` of bus time pass, when the network takes bus time.
    void Charge(std::uint64_t micros);

    // The network the session works on; set by SessionUsable, which every operation follows.
    SimNetwork* network_ = nullptr;
    // The network's generation the state below refers to: a newly installed network drops it.
    std::uint32_t generation_ = 0;
    SimSessionState state_;
    // Kept across sessions: the part of a millisecond not yet given to the clock, and the
    // network's generation it belongs to.
    BusClock clock_;
    std::uint32_t clockGeneration_ = 0;
};

} // namespace zolt
