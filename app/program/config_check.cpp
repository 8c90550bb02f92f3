#include "app/program/config_check.h"

#include "app/program/config_tables.h"
#include "app/program/program_outputs.h"
#include "app/program/startup_outcome.h"
#include "publish/mqtt_settings.h"
#include "readings/alarms_file.h"
#include "web/http_settings.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

void Refused(const std::string& error) {
    std::fprintf(stderr, "tressel-sensor: %s\n", error.c_str());
}

void Taken(const std::string& path) {
    std::error_code missing;
    const bool there = std::filesystem::exists(path, missing);
    std::printf("%s: %s\n", path.c_str(), there ? "good" : "not there, nothing set");
}

} // namespace

int RunConfigCheck(const CommandLine& line) {
    bool good = true;
    const std::string configPath = DefaultConfigPath();
    std::string error;
    if (!CheckConfigFile(configPath, &error)) {
        Refused(error);
        good = false;
    } else {
        // What the outputs read beyond the file as they start: the command line's address and
        // URL, the password and the token files. Each output's refusal is said.
        for (const OutputRow& row : OutputTable()) {
            if (!row.make()->ReadSettings(line, &error)) {
                Refused(error);
                good = false;
            }
        }
    }
    const std::string alarmsPath = DefaultAlarmsPath();
    if (const AlarmsFileResult alarms = LoadAlarmsFile(alarmsPath); !alarms.ok) {
        // As the start says it, where it goes on without alarms.
        std::fprintf(stderr, "tressel-sensor: %s; no alarms are evaluated\n", alarms.error.c_str());
        good = false;
    }
    if (!good) {
        return kExitStartupFailed;
    }
    Taken(configPath);
    Taken(alarmsPath);
    return 0;
}
