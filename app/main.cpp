// The program's entry: reads the command line and the switches, then hands over to the windows
// (the default) or to headless mode (--headless). Both run the same program core.
// Exit status: 0, 1 when a start-up check failed, 2 for bad usage.
#include "app/headless/headless_run.h"
#include "app/program/program_start.h"
#include "app/windows/windowed_run.h"

int main(int argc, char** argv) {
    ProgramStart start;
    if (const int status = ReadProgramStart(argc, argv, &start); status >= 0) {
        return status;
    }
    return start.line.headless ? RunHeadless(start) : RunWindowed(start);
}
