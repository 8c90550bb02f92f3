/*
 * Defines the session, port and driver-state storage, all zero until something writes it.
 */
#include "bus/bus_globals.h"

std::int32_t BusSession = 0;
std::int16_t PortNum = 0;
std::int16_t PortType = 0;
std::uint8_t DriverStateBuffer[kDriverStateBufferSize] = {};
