#include "tests/e2e/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

// Far beyond any run of these scenarios, even under the sanitizers; only a program that never
// ends gets here.
constexpr int kHangLimitSeconds = 600;
constexpr int kPollMicroseconds = 20000;

// Settings of the parent that would change what the program shows: its own switches, the
// driver's, the display, the locale and the time zone. The run sets its own.
bool ChangesTheRun(const std::string& setting) {
    static const char* const kPrefixes[] = {"TRESSEL_", "ZOLT_", "LC_", "QT_"};
    static const char* const kNames[] = {"LANG",          "LANGUAGE",        "TZ",
                                         "DISPLAY",       "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                                         "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    const std::string name = setting.substr(0, setting.find('='));
    for (const char* prefix : kPrefixes) {
        if (name.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    for (const char* known : kNames) {
        if (name == known) {
            return true;
        }
    }
    return false;
}

// Replaces the setting of the same name, or adds it.
void Put(std::vector<std::string>& environment, const std::string& setting) {
    const std::string prefix = setting.substr(0, setting.find('=') + 1);
    for (std::string& existing : environment) {
        if (existing.rfind(prefix, 0) == 0) {
            existing = setting;
            return;
        }
    }
    environment.push_back(setting);
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = std::filesystem::temp_directory_path() / "tressel-e2e-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

std::vector<std::string> ChildEnvironment(const ProgramSetup& setup, const std::string& runDir,
                                          const std::string& transcript) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!ChangesTheRun(*entry)) {
            environment.emplace_back(*entry);
        }
    }
    const std::vector<std::string> settings = {
        "QT_QPA_PLATFORM=offscreen",
        "XDG_RUNTIME_DIR=" + runDir, // the port lock of this run alone
        "XDG_DATA_HOME=" + runDir,   // its history too
        "XDG_CONFIG_HOME=" + runDir, // and its settings: never the user's alarms or window places
        "TRESSEL_TRANSCRIPT=" + transcript,
        "TRESSEL_VIRTUAL_CLOCK=1",
        "TRESSEL_PASSES=" + std::to_string(setup.passes),
        "TRESSEL_AUTO_OK=1",
        "TZ=UTC",
        "LC_ALL=C",
    };
    for (const std::string& setting : settings) {
        Put(environment, setting);
    }
    if (!setup.network.empty()) {
        Put(environment, "ZOLT_NETWORK=" + setup.network);
    }
    for (const std::string& setting : setup.environment) {
        Put(environment, setting);
    }
    return environment;
}

} // namespace

ProgramRun RunProgram(const std::string& program, const ProgramSetup& setup) {
    ProgramRun run;
    ScratchFolder scratch;
    if (scratch.Path().empty()) {
        return run;
    }
    const std::string workDir = scratch.Path() + "/work";
    const std::string runDir = scratch.Path() + "/run";
    const std::string transcript = scratch.Path() + "/transcript.txt";
    const std::string errPath = scratch.Path() + "/stderr.txt";
    if (mkdir(workDir.c_str(), 0700) != 0 || mkdir(runDir.c_str(), 0700) != 0) {
        return run;
    }
    for (const LocalFile& file : setup.localFiles) {
        if (!WriteWhole(workDir + "/" + file.name, file.bytes)) {
            return run;
        }
    }

    std::vector<std::string> environment = ChildEnvironment(setup, runDir, transcript);
    std::vector<char*> envp;
    for (std::string& setting : environment) {
        envp.push_back(setting.data());
    }
    envp.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (err < 0 || in < 0 || dup2(err, 2) < 0 || dup2(err, 1) < 0 || dup2(in, 0) < 0 ||
            chdir(workDir.c_str()) != 0) {
            _exit(127);
        }
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    if (child < 0) {
        return run;
    }
    run.started = true;
    int status = 0;
    pid_t done = 0;
    for (long waited = 0; (done = waitpid(child, &status, WNOHANG)) == 0; ++waited) {
        if (waited * kPollMicroseconds >= kHangLimitSeconds * 1000000L) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            run.timedOut = true;
            break;
        }
        usleep(kPollMicroseconds);
    }
    if (!run.timedOut && done == child && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    run.transcript = ReadWhole(transcript);
    run.err = ReadWhole(errPath);
    return run;
}
