// The program's test and diagnostic switches, read from the environment. None is set by default:
// a person runs the program as it is.
//
//   TRESSEL_TRANSCRIPT=FILE    write everything the windows show into FILE (see transcript_file.h)
//   TRESSEL_VIRTUAL_CLOCK=1    run on the virtual clock from its fixed start (2024-03-01 08:00:00):
//                              the scan timer and every delay move time on without waiting
//   TRESSEL_PASSES=N           end (exit code 0) after the N-th pass of the scan cycle; any
//                              other value is bad usage, as a bad --passes is
//   TRESSEL_AUTO_OK=1          answer every message box OK at once instead of showing it
#pragma once

#include <cstdint>
#include <string>

// The virtual clock's reading when the program starts on it.
inline constexpr std::uint64_t kVirtualClockStartMs = 0;

struct RunSwitches {
    std::string transcriptPath; // empty: no transcript
    bool virtualClock = false;
    int passLimit = 0; // 0: no limit
    bool autoOk = false;
};

// Reads the switches. A TRESSEL_PASSES that is set but is no number of passes (empty, 0,
// negative, not a number, too large) gives false with a one-line message in `error` (no program
// name, no line feed): a run meant to end must not run forever. Other values that make no sense
// are reported on stderr and ignored.
bool ReadRunSwitches(RunSwitches* switches, std::string* error);
