// tressel-sensor --check-config: reads every settings file a start would read, from the same
// places and with the same messages on stderr, and touches neither the bus nor the history store.
#pragma once

#include "app/program/command_line.h"

// 0 when a start would take every file (each named on stdout), else 1 after a line per refusal.
int RunConfigCheck(const CommandLine& line);
