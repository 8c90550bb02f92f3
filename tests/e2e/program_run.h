// Runs the built tressel-sensor once as a child process, headless and on the virtual clock, in a
// scratch folder of its own (working directory, port locks, transcript), and gives back what it
// showed and how it ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LocalFile {
    std::string name; // e.g. "TAGD.0"
    std::vector<std::uint8_t> bytes;
};

struct ProgramSetup {
    std::string network;               // network file; empty: the driver's built-in demo network
    std::vector<LocalFile> localFiles; // written into the working directory first
    int passes = 1;                    // TRESSEL_PASSES
    // "NAME=value" settings applied last, e.g. another time zone or locale.
    std::vector<std::string> environment;
};

struct ProgramRun {
    int status = -1;       // exit status; -1 when it did not exit normally
    bool timedOut = false; // killed after running far too long: a hang, not a slow run
    bool started = false;  // the scratch folder was made and the child forked
    std::string transcript;
    std::string err;
};

ProgramRun RunProgram(const std::string& program, const ProgramSetup& setup);
