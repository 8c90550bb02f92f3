/*
 * Splits a moment into date and time fields, taking it from the virtual clock or from the system
 * clock in the local time zone.
 */
#include "platform/os/os_local_time.h"

#include "platform/os/os_clock.h"

#include <ctime>

namespace {

void FromTm(const std::tm& tm, OsDateTime* out) {
    // std::tm counts years from 1900 and months from 0: 124 and 2 become 2024 and 3.
    out->year = tm.tm_year + 1900;
    out->month = tm.tm_mon + 1;
    out->day = tm.tm_mday;
    out->hour = tm.tm_hour;
    out->minute = tm.tm_min;
    out->second = tm.tm_sec;
}

} // namespace

int OsLocalTime(OsDateTime* now) {
    if (now == nullptr) {
        return 0;
    }
    *now = OsDateTime{};
    std::tm tm{};
    if (OsVirtualClockOn()) {
        // UTC arithmetic on purpose: the machine's time zone must not change a transcript.
        const auto seconds = static_cast<time_t>(
            kOsVirtualStartUnixSeconds + static_cast<std::int64_t>(OsMilliseconds() / 1000));
        if (gmtime_r(&seconds, &tm) == nullptr) {
            return 0;
        }
    } else {
        const time_t seconds = time(nullptr);
        if (seconds == static_cast<time_t>(-1) || localtime_r(&seconds, &tm) == nullptr) {
            return 0;
        }
    }
    // Reached on success alone, so a failed conversion leaves the zeros set above.
    FromTm(tm, now);
    return 1;
}
