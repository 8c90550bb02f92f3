// The program's side of the driver interface: the one session handle, the port settings read at
// start-up, and the buffer the driver keeps its state in.
#pragma once

#include <cstdint>

inline constexpr int kDriverStateBufferSize = 5120;

// Overwritten by every session start, whatever it gives.
extern std::int32_t BusSession;
// Filled once at start-up from the driver's default port.
extern std::int16_t PortNum;
extern std::int16_t PortType;
// Passed to every driver call that addresses a device; its content is the driver's.
extern std::uint8_t DriverStateBuffer[kDriverStateBufferSize];
