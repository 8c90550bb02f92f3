#include "test_broker.h"
#include "tests/support/free_port.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kBrokerPath = "/usr/sbin/mosquitto";
constexpr int kStartTimeoutMs = 5000;

bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

std::string UserName() {
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr ? entry->pw_name : "root";
}

// The parent gets the child's id, or -1 when fork fails. With a non-empty `output`, the child
// appends both stdout and stderr to that file.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& output) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!output.empty()) {
            std::FILE* file = std::fopen(output.c_str(), "a");
            if (file != nullptr) {
                dup2(fileno(file), 1);
                dup2(fileno(file), 2);
            }
        }
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        // execv returns only on failure. _exit then ends the child without running the parent's
        // exit handlers or flushing its copied stdio buffers.
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

} // namespace

// Returns the raw wait status, not the exit code, so callers need the W... macros. It is -1 on a
// timeout or when waitpid fails.
int WaitForExit(pid_t pid, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (true) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return status;
        }
        if (done < 0 && errno != EINTR) {
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait ends soon and leaves no zombie
            // behind.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool RunProgram(const std::vector<std::string>& argv, int timeoutMs) {
    const pid_t pid = Spawn(argv, "/dev/null");
    const int status = WaitForExit(pid, timeoutMs);
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TestBroker::TestBroker(std::string extraConfig)
    : folder_("tressel-broker"), extraConfig_(std::move(extraConfig)) {}

TestBroker::~TestBroker() {
    Stop();
}

bool TestBroker::Start() {
    // Starting a running broker is a success that changes nothing; without a scratch folder there
    // is nowhere to write the configuration.
    if (pid_ > 0 || folder_.Path().empty()) {
        return pid_ > 0;
    }
    if (port_ == 0) {
        port_ = FreeLoopbackPort();
    }
    const std::string config = folder_.File("mosquitto.conf");
    {
        // The inner block closes the stream, so the whole configuration is on disk before the
        // broker reads it.
        std::ofstream file(config);
        // Only the loopback address; a subscriber that lags must not lose QoS 1 messages.
        file << "listener " << port_ << " 127.0.0.1\n"
             << "persistence true\n"
             << "persistence_location " << folder_.Path() << "/\n"
             << "max_queued_messages 1000000\n"
             << "max_inflight_messages 0\n"
             << "log_dest stderr\n"
             // Run as root, the broker would change to its own user, who cannot read our folder.
             << "user " << UserName() << "\n"
             << extraConfig_;
    }
    pid_ = Spawn({kBrokerPath, "-c", config}, folder_.File("broker.log"));
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Accepts(port_)) {
            return true;
        }
        int status = 0;
        // The broker ended by itself, for example over a bad configuration line. This waitpid has
        // reaped it, so the id is dropped and Stop will not signal it.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
    return false;
}

void TestBroker::Stop() {
    if (pid_ <= 0) {
        return;
    }
    // SIGTERM lets mosquitto save its persistent state and exit; after five seconds WaitForExit
    // kills it.
    kill(pid_, SIGTERM);
    WaitForExit(pid_, 5000);
    pid_ = -1;
}

void TestBroker::Pause() {
    if (pid_ > 0) {
        kill(pid_, SIGSTOP);
    }
}

void TestBroker::Resume() {
    if (pid_ > 0) {
        kill(pid_, SIGCONT);
    }
}
