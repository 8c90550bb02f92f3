#include "tests/e2e/program_run.h"

#include "tests/support/child_process.h"

#include <sys/stat.h>

extern char** environ;

namespace {

// Far beyond any run of these scenarios, even under the sanitizers; only a program that never
// ends gets here.
constexpr int kHangLimitSeconds = 600;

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

// The names of this process's settings that would change the run (its environment less these).
std::vector<std::string> SettingsThatChangeTheRun() {
    std::vector<std::string> names;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string setting = *entry;
        if (ChangesTheRun(setting)) {
            names.push_back(setting.substr(0, setting.find('=')));
        }
    }
    return names;
}

// The run's own settings; `setup.environment` last, so it wins.
std::vector<std::string> RunSettings(const ProgramSetup& setup, const std::string& runDir,
                                     const std::string& transcript) {
    std::vector<std::string> settings = {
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
    if (!setup.network.empty()) {
        settings.push_back("ZOLT_NETWORK=" + setup.network);
    }
    settings.insert(settings.end(), setup.environment.begin(), setup.environment.end());
    return settings;
}

} // namespace

ProgramRun RunProgram(const std::string& program, const ProgramSetup& setup) {
    ProgramRun run;
    ScratchFolder scratch("tressel-e2e");
    if (scratch.Path().empty()) {
        return run;
    }
    const std::string runDir = scratch.File("run");
    const std::string transcript = scratch.File("transcript.txt");
    ChildSetup child;
    child.workDir = scratch.File("work");
    if (mkdir(child.workDir.c_str(), 0700) != 0 || mkdir(runDir.c_str(), 0700) != 0) {
        return run;
    }
    for (const LocalFile& file : setup.localFiles) {
        if (scratch.WriteBytes("work/" + file.name, file.bytes).empty()) {
            return run;
        }
    }
    child.unset = SettingsThatChangeTheRun();
    child.set = RunSettings(setup, runDir, transcript);
    child.stdoutIntoStderr = true;

    ChildProcess process(program, child);
    if (!process.Started()) {
        return run;
    }
    run.started = true;
    const Finished done = process.Wait(kHangLimitSeconds);
    run.status = done.status;
    run.timedOut = done.timedOut;
    run.transcript = ReadWholeFile(transcript);
    run.err = done.err;
    return run;
}
