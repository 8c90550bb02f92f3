// Headless mode: the program core (start-up checks, discovery, scan driver) with no windows and no
// display, in a Qt core application (no widget and no display platform is ever loaded). Readings go
// to the history store and, one line each, to stdout; status and errors go to stderr.
#pragma once

#include "app/program/program_start.h"

// Runs until the pass limit, or SIGTERM/SIGINT after the pass in progress. Result: the exit
// status, 0, 1 when a start-up check failed (then no pass runs), 2 for bad publish settings.
int RunHeadless(const ProgramStart& start);
