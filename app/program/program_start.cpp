#include "app/program/program_start.h"

#include "app/program/config_check.h"
#include "app/program/config_tables.h"
#include "app/program/local_tag_folder.h"
#include "app/program/log_settings.h"
#include "app/program/scan_settings.h"
#include "app/program/startup_outcome.h"
#include "cluster/handler_binding.h"
#include "platform/os/os_clock.h"
#include "publish/mqtt_settings.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// The compiler joins the two literals, so TRESSEL_VERSION must be a string literal.
constexpr const char* kProgramVersion = "tressel-sensor " TRESSEL_VERSION;

// The command line's verdict: -1 to go on, else the exit status.
int ReadCommandLine(int argc, char** argv, CommandLine* line) {
    std::string error;
    switch (ParseCommandLine(argc, argv, line, &error)) {
    case CommandLineResult::ShowHelp:
        std::fputs(CommandLineHelp().c_str(), stdout);
        return 0;
    case CommandLineResult::ShowVersion:
        std::printf("%s\n", kProgramVersion);
        return 0;
    case CommandLineResult::BadUsage:
        std::fprintf(stderr, "tressel-sensor: %s (see --help)\n", error.c_str());
        return kExitBadUsage;
    case CommandLineResult::Run:
        break;
    }
    if (line->tags) {
        std::error_code failed;
        // With the error_code overload a path that cannot be examined gives false instead of
        // throwing, and is refused like a plain file.
        if (!std::filesystem::is_directory(*line->tags, failed)) {
            std::fprintf(stderr, "tressel-sensor: --tags %s is not a folder (see --help)\n",
                         line->tags->c_str());
            return kExitBadUsage;
        }
        // Made absolute, so the folder does not depend on the working directory later on.
        SetLocalTagFolder(std::filesystem::absolute(*line->tags, failed).string());
    }
    // Must run before ReadRunSwitches, which takes its values from the environment.
    ApplyToEnvironment(*line);
    return -1;
}

} // namespace

int ReadProgramStart(int argc, char** argv, ProgramStart* start) {
    if (const int status = ReadCommandLine(argc, argv, &start->line); status >= 0) {
        return status;
    }
    // First, so that every line after it is in the form asked for. A settings file it cannot
    // read is the check's to report, with the check's status.
    if (std::string error; !ApplyLogSettings(start->line.logFormat, &error) &&
                           !start->line.checkConfig) {
        std::fprintf(stderr, "tressel-sensor: %s\n", error.c_str());
        return kExitBadUsage;
    }
    if (std::string error; !ReadRunSwitches(&start->switches, &error)) {
        std::fprintf(stderr, "tressel-sensor: %s (see --help)\n", error.c_str());
        return kExitBadUsage;
    }
    if (start->line.checkConfig) {
        return RunConfigCheck(start->line);
    }
    // The whole configuration file, before anything is opened or started: a typo anywhere in it
    // ends the start here.
    if (std::string error; !CheckConfigFile(DefaultConfigPath(), &error) ||
                           !ApplyScanSettings(start->line.convert, &error)) {
        std::fprintf(stderr, "tressel-sensor: %s\n", error.c_str());
        return kExitBadUsage;
    }
    return -1;
}

void PrepareProgramCore(const RunSwitches& switches) {
    if (switches.virtualClock) {
        OsUseVirtualClock(kVirtualClockStartMs);
    }
    // The group handlers give walked tags their effect; bound once, before any walk.
    BindClusterHandlers();
}
