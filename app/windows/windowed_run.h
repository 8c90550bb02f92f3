// The windowed mode: the program core behind the main window, the tag windows and the readings
// window. The windows are its output targets, and the readings window one more reading sink.
#pragma once

#include "app/program/program_start.h"

// Checks that windows can be opened (else says so on stderr: status 1), runs the windows until the
// program is asked to end. Result: the exit status, 0, 1 when a start-up check failed, 2 for bad
// publish settings.
int RunWindowed(const ProgramStart& start);
