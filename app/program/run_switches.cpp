#include "app/program/run_switches.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// The pass limit in TRESSEL_PASSES; 0 when it is not set. False when it is set (even empty) but
// holds no number of passes from 1 to kMaxPasses.
bool ReadPassLimit(int* limit) {
    *limit = 0;
    const char* value = std::getenv("TRESSEL_PASSES");
    if (value == nullptr) {
        return true;
    }
    long passes = 0;
    const char* p = value;
    for (; *p >= '0' && *p <= '9' && passes <= kMaxPasses; ++p) {
        passes = passes * 10 + (*p - '0');
    }
    if (*p != '\0' || passes < 1 || passes > kMaxPasses) {
        return false;
    }
    *limit = static_cast<int>(passes);
    return true;
}

} // namespace

bool ReadRunSwitches(RunSwitches* switches, std::string* error) {
    *switches = RunSwitches{};
    if (const char* path = Variable("TRESSEL_TRANSCRIPT")) {
        switches->transcriptPath = path;
    }
    switches->virtualClock = ReadOnOff("TRESSEL_VIRTUAL_CLOCK");
    switches->autoOk = ReadOnOff("TRESSEL_AUTO_OK");
    if (!ReadPassLimit(&switches->passLimit)) {
        *error = "TRESSEL_PASSES takes a number of passes from 1 to " + std::to_string(kMaxPasses);
        return false;
    }
    return true;
}
