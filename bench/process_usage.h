// What the process has used so far: CPU time and memory, as the kernel counts them.
#pragma once

#include <cstdint>

// User and system CPU time of the whole process, in milliseconds.
double ProcessCpuMilliseconds();

// Resident memory now and at its peak, in KiB (from /proc/self/status); 0 when not readable.
std::int64_t ResidentKilobytes();
std::int64_t PeakResidentKilobytes();

// Bytes of the heap in use now, in KiB: unlike resident memory, not blurred by freed pages the
// allocator keeps.
std::int64_t HeapInUseKilobytes();
