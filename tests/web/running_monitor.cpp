/*
 * Runs the program as a child process with its history and configuration in a scratch folder, and
 * lets a test wait for it, end it and read back what it stored. The constructor settles the port
 * before the start, since the readiness check polls it. Stop and WaitForEnd share a flag, so the
 * destructor leaves a child alone that was already waited for.
 */
#include "tests/web/running_monitor.h"

#include "tests/web/http_test_client.h"

#include <csignal>
#include <filesystem>
#include <thread>

RunningMonitor::RunningMonitor(const std::string& config, const std::string& http) {
    if (!config.empty()) {
        std::filesystem::create_directories(folder_.File(".config/tressel"));
        folder_.Write(".config/tressel/tressel.toml", config);
    }
    std::vector<std::string> args = {"--headless", "--history", HistoryPath()};
    if (http == "default") {
        port_ = FreeLoopbackPort();
        args.insert(args.end(), {"--http", "127.0.0.1:" + std::to_string(port_)});
    } else if (!http.empty()) {
        // Takes what follows the last colon, so "[::1]:9000" gives 9000 although the address has
        // colons too.
        port_ = std::stoi(http.substr(http.rfind(':') + 1));
        args.insert(args.end(), {"--http", http});
    }
    child_ = std::make_unique<ChildProcess>(TRESSEL_SENSOR_PATH, InFolder(folder_, args));
}

RunningMonitor::~RunningMonitor() {
    Stop();
}

bool RunningMonitor::WaitUntilRunning(int seconds, const std::vector<std::string>& headers,
                                      const std::string& address) {
    // Ten tries a second: 60 seconds allow 600, and the time the requests take comes on top.
    for (int i = 0; i < seconds * 10; ++i) {
        if (Get(port_, "/healthz", headers, address).status == 200) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

Finished RunningMonitor::Stop() {
    // A later call, such as the destructor's, gets an empty result and sends no second signal.
    if (stopped_) {
        return {};
    }
    stopped_ = true;
    child_->Signal(SIGTERM);
    return child_->Wait(30);
}

Finished RunningMonitor::WaitForEnd(int seconds) {
    // Set here so that the destructor won't signal a process that ended by itself.
    stopped_ = true;
    return child_->Wait(seconds);
}

std::vector<std::string> ExportLines(const ScratchFolder& folder, const std::string& history,
                                     const std::vector<std::string>& args) {
    // The caller's arguments go last, as options of the export command.
    std::vector<std::string> all = {"--history", history, "export", "--format", "jsonl"};
    all.insert(all.end(), args.begin(), args.end());
    const Finished exported = RunToEnd(TRESSEL_HISTORY_PATH, all, folder);
    return Lines(exported.out);
}
