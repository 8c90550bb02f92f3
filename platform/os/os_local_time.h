// The local date and time. On the virtual clock it is derived from a fixed start moment plus the
// virtual milliseconds, with no time zone involved, so transcripts repeat on every machine.
#pragma once

#include <cstdint>

struct OsDateTime {
    int year;   // four digits
    int month;  // 1 to 12
    int day;    // 1 to 31
    int hour;   // 0 to 23
    int minute; // 0 to 59
    int second; // 0 to 59 (60 on a leap second of the real clock)
};

// The virtual clock's reading 0 is this moment: 2024-03-01 08:00:00.
inline constexpr std::int64_t kOsVirtualStartUnixSeconds = 1709280000;

// Fills `now` with the local date and time; returns 1, or 0 when `now` is null or the system
// clock could not be read (then `now` is zero-filled).
int OsLocalTime(OsDateTime* now);
