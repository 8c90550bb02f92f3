// The session of this process: the one handle that is valid, the port it holds (and its lock),
// and the backend of its port type. A session start ends the process's previous session.
#pragma once

#include "platform/zolt/bus_backend.h"

#include <cstdint>

namespace zolt {

// The backend of `handle` when it is this process's current session and its port is still
// usable; null otherwise.
BusBackend* BackendFor(std::int32_t handle);

// Session start and end, as ZTExtendedStartSession and ZTEndSession give them.
std::int32_t StartSession(int port, int portType);
int EndSession(std::int32_t handle);

} // namespace zolt
