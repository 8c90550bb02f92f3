/*
 * Fills a RunSwitches from environment variables. An unset variable and an empty one count the
 * same, and a bad value is reported on stderr and then read as off or 0, so the caller gets usable
 * switches either way.
 */
#include "app/run_switches.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long kMaxPasses = 1000000000;

const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// "1" switches on, "0" off; anything else is reported and counts as off.
bool ReadOnOff(const char* name) {
    const char* value = Variable(name);
    if (value == nullptr || std::strcmp(value, "0") == 0) {
        return false;
    }
    if (std::strcmp(value, "1") == 0) {
        return true;
    }
    std::fprintf(stderr, "tressel-sensor: %s must be 1 or 0; it is ignored.\n", name);
    return false;
}

int ReadPassLimit() {
    const char* value = Variable("TRESSEL_PASSES");
    if (value == nullptr) {
        return 0;
    }
    long passes = 0;
    const char* p = value;
    for (; *p >= '0' && *p <= '9' && passes <= kMaxPasses; ++p) {
        passes = passes * 10 + (*p - '0');
    }
    // The loop stops at the first character that is not a digit, so "12x" is refused for its rest,
    // "-5" stops at once, and "0" is refused by the lower bound.
    if (*p != '\0' || passes < 1 || passes > kMaxPasses) {
        std::fprintf(stderr,
                     "tressel-sensor: TRESSEL_PASSES must be a number of passes from 1 to %ld; it "
                     "is ignored.\n",
                     kMaxPasses);
        return 0;
    }
    // kMaxPasses fits a 32-bit int, so the cast keeps the value.
    return static_cast<int>(passes);
}

} // namespace

RunSwitches ReadRunSwitches() {
    RunSwitches switches;
    if (const char* path = Variable("TRESSEL_TRANSCRIPT")) {
        switches.transcriptPath = path;
    }
    switches.virtualClock = ReadOnOff("TRESSEL_VIRTUAL_CLOCK");
    switches.passLimit = ReadPassLimit();
    switches.autoOk = ReadOnOff("TRESSEL_AUTO_OK");
    return switches;
}
