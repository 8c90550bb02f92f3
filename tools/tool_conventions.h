// What every Tressel tool accepts and prints the same way: --help and --version, on the tool and
// on each of its commands, and the exit statuses.
#pragma once

#include <cstdio>
#include <cstring>

#ifndef TRESSEL_VERSION
#error "tools/CMakeLists.txt defines TRESSEL_VERSION (the project's version) for every tool"
#endif

inline constexpr int kToolExitOk = 0;    // done, or a positive answer
inline constexpr int kToolExitNo = 1;    // a negative answer: not there, not read, refused
inline constexpr int kToolExitUsage = 2; // bad usage or unreadable input

inline bool IsHelpArgument(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

inline bool IsVersionArgument(const char* arg) {
    return std::strcmp(arg, "--version") == 0;
}

// True when any of the `argc` arguments satisfies `test`: --help or --version anywhere among a
// command's arguments answers that, before anything else is looked at.
inline bool AnyArgument(int argc, char** argv, bool (*test)(const char*)) {
    for (int i = 0; i < argc; ++i) {
        if (test(argv[i])) {
            return true;
        }
    }
    return false;
}

// "TOOL VERSION" on stdout.
inline void PrintToolVersion(const char* tool) {
    std::printf("%s %s\n", tool, TRESSEL_VERSION);
}
