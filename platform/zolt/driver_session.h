// The session of this process: the one handle that is valid, the port it holds, and the bus
// state that belongs to the session (current ROM, selected device, search position, bus level,
// open files). A session start ends the process's previous session.
#pragma once

#include "platform/zolt/device_transaction.h"
#include "platform/zolt/rom.h"
#include "platform/zolt/sim_network.h"

#include <cstddef>
#include <cstdint>

namespace zolt {

inline constexpr int kMaxOpenFiles = 4;

// Conversion level: armed for the next byte, then held until the master returns to normal or
// the bus sees other traffic.
enum class BusLevel { Normal, Primed, Strong };

struct OpenFile {
    bool used = false;
    int device = -1;
    int file = -1;
    std::size_t position = 0;
};

struct DriverSession {
    Rom currentRom{};
    bool romSet = false;
    DeviceTransaction transaction;
    bool searchStarted = false;
    bool searchEnded = false;
    Rom lastFound{};
    BusLevel level = BusLevel::Normal;
    OpenFile files[kMaxOpenFiles];
};

// The session for `handle` when it is this process's current one, with the network it works
// on; null otherwise. Bus state left from an older network is dropped first.
DriverSession* SessionFor(std::int32_t handle, SimNetwork** network);

// Ends the conversion level if it is held, as any bus traffic does.
void DropStrongLevel(DriverSession& session, SimNetwork& network);

// Session start and end, as ZTExtendedStartSession and ZTEndSession give them.
std::int32_t StartSession(int port, int portType);
int EndSession(std::int32_t handle);

} // namespace zolt
