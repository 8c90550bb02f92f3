/*
 * Picks the time stamp's source by the clock in force.
 */
#include "platform/os/os_utc_time.h"

#include "platform/os/os_clock.h"
#include "platform/os/os_local_time.h"

#include <chrono>

std::int64_t OsUtcMilliseconds() {
    if (OsVirtualClockOn()) {
        // A virtual reading of 1500 gives 1709280001500.
        return kOsVirtualStartUnixSeconds * 1000 + static_cast<std::int64_t>(OsMilliseconds());
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
