#include "platform/zolt/sim/bus_time.h"

#include "platform/os/os_clock.h"

namespace zolt {

void BusClock::Charge(bool timed, std::uint64_t micros) {
    if (!timed) {
        return;
    }
    carryMicros_ += micros;
    std::uint64_t ms = carryMicros_ / 1000;
    carryMicros_ %= 1000;
    // OsSleep moves the virtual clock on at once; on the real clock it waits, through the
    // windows' wait hook where one is set so they keep answering.
    while (ms > 0) {
        const std::uint64_t step = ms > 1000 ? 1000 : ms;
        OsSleep(static_cast<std::uint32_t>(step));
        ms -= step;
    }
}

} // namespace zolt
