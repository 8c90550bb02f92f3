// tressel-sensor headless on the demo network and the real clock, serving the web view on a free
// loopback port, in a scratch folder of its own (working directory, history, configuration); it
// is stopped with SIGTERM when the object goes, or by Stop.
#pragma once

#include "tests/service/service_process.h"

#include <memory>
#include <string>
#include <vector>

class RunningMonitor {
  public:
    // `config` is written to the folder's .config/tressel/tressel.toml when not empty; `http`
    // is the --http argument ("" for none; "127.0.0.1:PORT" with a free port by default).
    explicit RunningMonitor(const std::string& config = "", const std::string& http = "default");
    ~RunningMonitor();

    int Port() const { return port_; }
    const ScratchFolder& Folder() const { return folder_; }
    std::string HistoryPath() const { return folder_.File("history.sqlite"); }
    // Waits until /healthz says the scan runs (at most `seconds`).
    bool WaitUntilRunning(int seconds = 60, const std::vector<std::string>& headers = {},
                          const std::string& address = "127.0.0.1");
    // SIGTERM, and what it said.
    Finished Stop();
    // Waits for it to end by itself (a refused start), and what it said.
    Finished WaitForEnd(int seconds = 30);

  private:
    ScratchFolder folder_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> child_;
    bool stopped_ = false;
};

// The history tool's JSON Lines export of `history` with `args` added; one line each.
std::vector<std::string> ExportLines(const ScratchFolder& folder, const std::string& history,
                                     const std::vector<std::string>& args);
