// Wall-clock time in UTC milliseconds since 1970, for time stamps on readings. On the virtual
// clock it is the virtual start moment plus the virtual milliseconds, so a run repeats exactly.
#pragma once

#include <cstdint>

std::int64_t OsUtcMilliseconds();
