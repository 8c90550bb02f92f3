// Runs the real program as a child process, with a given environment and working directory.
#pragma once

#include <string>
#include <vector>

struct ChildRun {
    int status = -1;       // exit status, or -1 when it did not exit normally
    bool timedOut = false; // killed after running far too long (a hang, not a slow run)
    std::string err;
};

// Runs `program` with no arguments in `workDir`. The environment is this process's, less the
// variables in `unset`, plus `set` ("NAME=value" each).
ChildRun RunChild(const std::string& program, const std::string& workDir,
                  const std::vector<std::string>& set, const std::vector<std::string>& unset);
