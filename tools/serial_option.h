// `--serial PATH`, which every tool that talks to the bus takes anywhere among its arguments:
// the bus master on the serial device at PATH (as ZOLT_SERIAL=PATH) instead of the default port.
#pragma once

#include <cstdlib>
#include <cstring>

// Takes `--serial PATH` out of the `*argc` arguments of `argv` and sets the environment for it.
// False when --serial comes without a path (or twice).
inline bool TakeSerialOption(int* argc, char** argv) {
    int kept = 0;
    bool seen = false;
    for (int i = 0; i < *argc; ++i) {
        if (std::strcmp(argv[i], "--serial") != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        if (seen || i + 1 >= *argc || argv[i + 1][0] == '\0') {
            return false;
        }
        seen = true;
        setenv("ZOLT_SERIAL", argv[++i], 1);
        // The serial port's type, on port 1: what ZOLT_SERIAL alone stands for.
        setenv("ZOLT_PORT", "1,6", 1);
    }
    *argc = kept;
    argv[kept] = nullptr;
    return true;
}
