#include "tests/service/service_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

ScratchFolder::ScratchFolder() {
    std::string pattern = std::filesystem::temp_directory_path() / "tressel-service-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) {
        std::filesystem::remove_all(path_, ignored);
    }
}

void ScratchFolder::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(File(name), std::ios::binary);
    out << bytes;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const ScratchFolder& folder, const std::vector<std::string>& settings) {
    static int serial = 0;
    ++serial;
    outPath_ = folder.File("child" + std::to_string(serial) + ".out");
    errPath_ = folder.File("child" + std::to_string(serial) + ".err");
    std::vector<std::string> environment = {
        std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
        "HOME=" + folder.Path(),
        "XDG_RUNTIME_DIR=" + folder.Path(),
        "XDG_DATA_HOME=" + folder.Path() + "/data",
        "TZ=UTC",
        "LC_ALL=C",
    };
    environment.insert(environment.end(), settings.begin(), settings.end());
    pid_ = fork();
    if (pid_ == 0) {
        const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            dup2(in, 0) < 0 || chdir(folder.Path().c_str()) != 0) {
            _exit(127);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& setting : environment) {
            envp.push_back(setting.data());
        }
        envp.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void ChildProcess::Signal(int signal) const {
    if (pid_ > 0) {
        kill(pid_, signal);
    }
}

Finished ChildProcess::Wait(int seconds) {
    Finished done;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    pid_t ended = 0;
    struct rusage usage {};
    while (pid_ > 0 && (ended = wait4(pid_, &status, WNOHANG, &usage)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pid_ > 0 && ended == 0) {
        kill(pid_, SIGKILL);
        wait4(pid_, &status, 0, &usage);
        done.timedOut = true;
    } else if (ended == pid_ && WIFEXITED(status)) {
        done.status = WEXITSTATUS(status);
    }
    done.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    pid_ = -1;
    done.out = ReadWholeFile(outPath_);
    done.err = ReadWholeFile(errPath_);
    return done;
}

std::string ChildProcess::OutSoFar() const {
    return ReadWholeFile(outPath_);
}

Finished RunToEnd(const std::string& program, const std::vector<std::string>& args,
                  const ScratchFolder& folder, const std::vector<std::string>& settings) {
    ChildProcess child(program, args, folder, settings);
    return child.Wait();
}
