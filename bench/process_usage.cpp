/*
 * Each call takes a fresh reading, from the kernel's CPU clock, its status text or the allocator's
 * counters, and nothing is kept between calls, so a caller measures a stretch of work by
 * subtracting two readings.
 */
#include "process_usage.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>

namespace {

std::int64_t StatusKilobytes(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return 0;
    }
    char line[256];
    std::int64_t value = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        // The colon must follow at once, so a longer field name that merely begins with this one
        // is passed over. Equal prefixes mean the line has at least that many characters, which
        // keeps the index inside it.
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            long long kilobytes = 0;
            if (std::sscanf(line + length + 1, "%lld", &kilobytes) == 1) {
                value = kilobytes;
            }
            break;
        }
    }
    std::fclose(status);
    return value;
}

} // namespace

double ProcessCpuMilliseconds() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) * 1000.0 + static_cast<double>(used.tv_nsec) / 1e6;
}

std::int64_t ResidentKilobytes() {
    return StatusKilobytes("VmRSS");
}

std::int64_t PeakResidentKilobytes() {
    return StatusKilobytes("VmHWM");
}

std::int64_t HeapInUseKilobytes() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<std::int64_t>(heap.uordblks / 1024);
}
