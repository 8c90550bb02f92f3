// A real mosquitto broker for one test: listens on a free 127.0.0.1 port with a configuration
// file the test writes, and is stopped (and may be started again on the same port) by the test.
#pragma once

#include "tests/support/scratch_folder.h"

#include <string>
#include <sys/types.h>
#include <vector>

// Runs `argv` (no shell) and waits up to `timeoutMs`; true when it exits 0.
bool RunProgram(const std::vector<std::string>& argv, int timeoutMs);

// Waits up to `timeoutMs` for `pid` to exit; kills it with SIGKILL when it does not.
int WaitForExit(pid_t pid, int timeoutMs);

class TestBroker {
  public:
    // `extraConfig` lines go after the listener's (e.g. password_file, TLS files).
    explicit TestBroker(std::string extraConfig = "allow_anonymous true\n");
    ~TestBroker();
    TestBroker(const TestBroker&) = delete;
    TestBroker& operator=(const TestBroker&) = delete;

    void SetExtraConfig(std::string extraConfig) { extraConfig_ = std::move(extraConfig); }
    // Starts the broker and waits until it accepts connections (bounded); false on failure.
    bool Start();
    void Stop();
    // SIGSTOP and SIGCONT: a broker that holds its connections but answers nothing for a while.
    void Pause();
    void Resume();

    int Port() const { return port_; }
    // A scratch folder of the test's own, removed at the end.
    const std::string& Folder() const { return folder_.Path(); }
    std::string Url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }

  private:
    ScratchFolder folder_;
    std::string extraConfig_;
    int port_ = 0;
    pid_t pid_ = -1;
};
