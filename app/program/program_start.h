// What every run reads before it chooses its mode, the command line and the test and diagnostic
// switches, and what both modes then set up alike before their first output.
#pragma once

#include "app/program/command_line.h"
#include "app/program/run_switches.h"

struct ProgramStart {
    CommandLine line;
    RunSwitches switches;
};

// Reads the command line (--tags checked and taken, options applied to the environment) and the
// switches. Result: -1 to go on, else the exit status: 0 after --help or --version (on stdout),
// kExitBadUsage after a one-line message on stderr.
int ReadProgramStart(int argc, char** argv, ProgramStart* start);

// The virtual clock when the switches ask for it, and the group handlers bound (before any walk).
void PrepareProgramCore(const RunSwitches& switches);
