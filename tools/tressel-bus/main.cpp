// tressel-bus: talks to the devices on the default port, for people who look after a network.
#include "tools/tool_conventions.h"
#include "tools/tressel-bus/doctor_command.h"
#include "tools/tressel-bus/raw_command.h"
#include "tools/tressel-bus/read_command.h"
#if TRESSEL_BUS_HAS_RUN
#include "tools/tressel-bus/run_command.h"
#endif
#include "tools/serial_option.h"
#include "tools/tressel-bus/search_command.h"
#include "tools/tressel-bus/serve_serial_command.h"

#include <cstdio>
#include <cstring>

namespace {

// One row per command: main finds it by name, and run receives the arguments shifted so that
// argv[0] is the command's own name.
struct Command {
    const char* name;
    const char* synopsis; // for the tool's own usage
    const char* help;     // the command's --help
    int (*run)(int argc, char** argv);
};

// PrintUsage lists the rows in this order, and the spaces inside each synopsis align the
// descriptions by hand. The run row is compiled under the same condition as its include.
const Command kCommands[] = {
    {.name = "search",
     .synopsis = "search [--all]           list the devices found (--all: also behind branches)",
     .help = kSearchCommandHelp,
     .run = SearchCommand},
    {.name = "read",
     .synopsis = "read ROM [--via ...]...  read one device and print its value",
     .help = kReadCommandHelp,
     .run = ReadCommand},
#if TRESSEL_BUS_HAS_RUN
    {.name = "run",
     .synopsis = "run SCRIPT [VAR=VALUE]... run one script of the program (--list names them)",
     .help = kRunCommandHelp,
     .run = RunScriptCommand},
#endif
    {.name = "raw",
     .synopsis = "raw STEP...              exchange bytes with devices in one session",
     .help = kRawCommandHelp,
     .run = RawCommand},
    {.name = "doctor",
     .synopsis =
         "doctor [--passes N]...   diagnose the bus: counts per branch and device, verdicts",
     .help = kDoctorCommandHelp,
     .run = DoctorCommand},
    {.name = "serve-serial",
     .synopsis = "serve-serial NETWORK.toml a simulated serial adapter on a pseudo-terminal",
     .help = kServeSerialCommandHelp,
     .run = ServeSerialCommand},
};

// The caller picks the stream: stdout when help was asked for, stderr when the command is missing.
void PrintUsage(std::FILE* to) {
    std::fprintf(to, "Usage: tressel-bus COMMAND [ARGS]\n"
                     "\n"
                     "Commands:\n");
    for (const Command& command : kCommands) {
        std::fprintf(to, "  %s\n", command.synopsis);
    }
    std::fprintf(to,
                 "\n"
                 "The default port comes from ZOLT_PORT (\"number,type\"); the simulated network\n"
                 "from the file ZOLT_NETWORK names, else the built-in demo network.\n"
                 "--serial PATH (or ZOLT_SERIAL=PATH) uses the bus master on that serial port.\n"
                 "'tressel-bus COMMAND --help' tells more about each; --version prints the "
                 "version.\n");
}

} // namespace

int main(int argc, char** argv) {
    // Gets a pointer to argc because it may change the count, so it has to run before argc and
    // argv[1] are looked at.
    if (!TakeSerialOption(&argc, argv)) {
        std::fprintf(stderr, "tressel-bus: --serial takes the PATH of a serial port\n");
        return kToolExitUsage;
    }
    if (argc < 2) {
        PrintUsage(stderr);
        return kToolExitUsage;
    }
    const char* name = argv[1];
    if (IsHelpArgument(name)) {
        PrintUsage(stdout);
        return kToolExitOk;
    }
    if (IsVersionArgument(name)) {
        PrintToolVersion("tressel-bus");
        return kToolExitOk;
    }
    for (const Command& command : kCommands) {
        if (std::strcmp(name, command.name) != 0) {
            continue;
        }
        // Looks through the arguments after the command name before the command sees them. For
        // "tressel-bus doctor --passes 5 --help" argc is 5 and three arguments are checked, so the
        // help is printed and no port is opened. DoctorCommand itself would refuse --help as
        // unexpected.
        if (AnyArgument(argc - 2, argv + 2, IsHelpArgument)) {
            std::fputs(command.help, stdout);
            return kToolExitOk;
        }
        if (AnyArgument(argc - 2, argv + 2, IsVersionArgument)) {
            PrintToolVersion("tressel-bus");
            return kToolExitOk;
        }
        // Drops the program name only, which is why ParseOptions starts at index 1.
        return command.run(argc - 1, argv + 1);
    }
    // Reached only when no row matched, since a match returns from inside the loop.
    std::fprintf(stderr, "tressel-bus: unknown command '%s' (try 'tressel-bus --help')\n", name);
    return kToolExitUsage;
}
