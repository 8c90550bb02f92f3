// Headless mode: the start-up checks, discovery and scan cycle with no windows and no display, in
// a Qt core application (no widget and no display platform is ever loaded). Readings go to the
// history store and, one line each, to stdout; status and errors go to stderr.
#pragma once

#include "app/program/command_line.h"
#include "app/program/run_switches.h"

// Runs until the pass limit, or SIGTERM/SIGINT after the pass in progress. Result: the exit
// status, 0, or 1 when a start-up check failed (then no pass runs).
int RunHeadless(const CommandLine& line, const RunSwitches& switches);
