// tressel-bus: talks to the devices on the default port, for people who look after a network.
#include "tools/tressel-bus/raw_command.h"
#if TRESSEL_BUS_HAS_RUN
#include "tools/tressel-bus/run_command.h"
#endif
#include "tools/tressel-bus/search_command.h"

#include <cstdio>
#include <cstring>

namespace {

void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: tressel-bus COMMAND [ARGS...]\n"
                 "commands:\n"
                 "  search                      list the ROM of each device found on the default\n"
                 "                              port, in search order\n");
    std::fprintf(to, "%s", RawCommandUsage());
#if TRESSEL_BUS_HAS_RUN
    std::fprintf(to, "%s", RunCommandUsage());
#endif
    std::fprintf(to,
                 "The default port comes from ZOLT_PORT (\"number,type\"); the simulated network\n"
                 "from the file ZOLT_NETWORK names, else the built-in demo network.\n");
}

bool IsHelp(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    const char* command = argv[1];
    if (IsHelp(command) || (argc > 2 && IsHelp(argv[2]))) {
        PrintUsage(stdout);
        return 0;
    }
    if (std::strcmp(command, "search") == 0)
        return SearchCommand(argc - 1, argv + 1);
    if (std::strcmp(command, "raw") == 0)
        return RawCommand(argc - 1, argv + 1);
#if TRESSEL_BUS_HAS_RUN
    if (std::strcmp(command, "run") == 0)
        return RunScriptCommand(argc - 1, argv + 1);
#endif
    std::fprintf(stderr, "tressel-bus: unknown command '%s'\n", command);
    PrintUsage(stderr);
    return 2;
}
