// A bus master on a serial port (port type kZoltSerialPortType): every bus operation becomes an
// exchange of characters on the device ZOLT_SERIAL names (serial_wire.h). The search runs in
// software, bit by bit; files on memory devices are not read on this port (tags come from the
// local tag files).
#pragma once

#include "platform/zolt/bus_backend.h"
#include "platform/zolt/serial/serial_line.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zolt {

// What the line carried in this process, for the benchmarks.
struct SerialCounts {
    std::uint64_t resets = 0;
    std::uint64_t slots = 0;
    std::uint64_t roundTrips = 0;
    // The round trips no exchange can do without, besides the resets': each whose answer is
    // needed before anything more is sent (a byte exchange the caller waits for, a confirmed
    // select, each ROM bit of a search). The rest carried what could have gone with another.
    std::uint64_t neededTrips = 0;
};
SerialCounts SerialBusCounts();
// The same counts, as the backend's units add to them.
SerialCounts& SerialCountsToAdd();

// The modem line that switches the strong pull-up, from ZOLT_SERIAL_PULLUP ("rts", "dtr" or
// "none", the default): 0 for none.
int ConfiguredPullupLine();

class SerialBackend final : public BusBackend {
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
    std::int16_t BlockStream(std::uint8_t* buffer, std::int16_t count) override;
    void ArmConversionLevel() override;
    void NormalLevel() override;

    std::int16_t OpenFile(const ZtFileEntry& entry) override;
    std::int16_t ReadFile(std::int16_t handle, std::uint8_t* buffer,
                          std::int16_t maxBytes) override;
    std::int16_t CloseFile(std::int16_t handle) override;

  private:
    enum class Reset { Presence, Empty, Shorted, NoAdapter };

    Reset ResetBus();
    // Sends `out` (after what is pending) and reads its echo into `in`; false when the
    // adapter did not answer or went away (then said once on stderr).
    bool Trip(const std::vector<std::uint8_t>& out, std::vector<std::uint8_t>* in);
    // One step of the binary search from the state below; 1 found, 0 not.
    std::int16_t SearchStep();
    void DropPullup();
    void Say(const std::string& message);

    std::string path_;
    SerialLine line_;
    bool lost_ = false;
    std::uint8_t rom_[kRomBytes] = {};
    bool romSet_ = false;
    // The search: the last bit where it took 0 at a discrepancy (-1 none), and whether the
    // last device was found.
    int lastDiscrepancy_ = -1;
    bool searchEnded_ = false;
    // Characters whose answer nobody waits for (a match-ROM), sent with the next exchange.
    std::vector<std::uint8_t> pending_;
    bool armed_ = false;
    bool pullupOn_ = false;
    std::string lastMessage_;
    // After a failed open the device is not tried again before this time (steady clock, ms),
    // the wait doubling up to a limit while it stays away.
    std::int64_t retryAtMs_ = 0;
    std::int64_t retryWaitMs_ = 0;
};

} // namespace zolt
