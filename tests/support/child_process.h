// Runs a program as a child process and collects its stdout, stderr, exit status and CPU time;
// a child that never ends is killed at a time limit and counted as a hang.
#pragma once

#include "tests/support/scratch_folder.h"

#include <sys/types.h>

#include <string>
#include <vector>

struct ChildSetup {
    std::vector<std::string> args;
    std::string workDir; // its working directory; empty: this process's
    // The environment: this process's less the names in `unset`, or nothing at all; then `set`
    // ("NAME=value" each), every setting replacing one of the same name, the last one winning.
    bool inheritEnvironment = true;
    std::vector<std::string> unset;
    std::vector<std::string> set;
    bool stdoutIntoStderr = false; // both streams in `err`, in the order they were written
};

struct Finished {
    int status = -1; // exit status; -1 when killed by a signal, hung, or never started
    bool timedOut = false;
    double cpuSeconds = 0; // user and system time the child used
    std::string out;
    std::string err;
};

// Far beyond any run of the tests; only a program that never ends gets here.
constexpr int kHangSeconds = 120;

// The child starts at construction (stdin from /dev/null, stdout and stderr into files of a
// scratch folder of its own) and is killed if it still runs when the object goes.
class ChildProcess {
  public:
    ChildProcess(const std::string& program, const ChildSetup& setup);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    void Signal(int signal) const;
    // Waits at most `seconds` (then kills it: a hang).
    Finished Wait(int seconds = kHangSeconds);
    // What it printed on stdout so far.
    std::string OutSoFar() const;

  private:
    ScratchFolder captures_;
    std::string outPath_, errPath_;
    pid_t pid_ = -1;
};

// Start and wait.
Finished RunChild(const std::string& program, const ChildSetup& setup, int seconds = kHangSeconds);
// Start with `args` and the rest of the setup as it comes, and wait.
Finished RunChild(const std::string& program, const std::vector<std::string>& args);
