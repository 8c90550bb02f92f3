// Runs tressel-sensor or tressel-history as a child process with arguments, in a scratch folder
// of its own (working directory, port locks, default history), and collects stdout, stderr and
// the exit status; a running child can be signalled (SIGTERM, SIGKILL) mid-run.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const;

  private:
    std::string path_;
};

struct Finished {
    int status = -1; // exit status; -1 when killed by a signal or hung
    bool timedOut = false;
    double cpuSeconds = 0; // user and system time the child used
    std::string out;
    std::string err;
};

class ChildProcess {
  public:
    // `settings` ("NAME=value") are applied over a clean environment: PATH, HOME, and the
    // scratch folder as working directory, XDG_RUNTIME_DIR and XDG_DATA_HOME. No display.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const ScratchFolder& folder, const std::vector<std::string>& settings = {});
    ~ChildProcess();
    void Signal(int signal) const;
    // Waits at most `seconds` (then kills it: a hang).
    Finished Wait(int seconds = 120);
    // What it printed on stdout so far.
    std::string OutSoFar() const;

  private:
    pid_t pid_ = -1;
    std::string outPath_, errPath_;
};

// Start and wait.
Finished RunToEnd(const std::string& program, const std::vector<std::string>& args,
                  const ScratchFolder& folder, const std::vector<std::string>& settings = {});

// The environment of a virtual-clock run of the program.
inline const std::vector<std::string> kVirtualClock = {"TRESSEL_VIRTUAL_CLOCK=1"};

std::string ReadWholeFile(const std::string& path);
std::vector<std::string> Lines(const std::string& text);
