// tressel-tag: looks into tag files as the monitor sees them.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "tools/tool_conventions.h"

namespace {

// The caller picks the stream: stdout with status 0 when help was asked for, stderr with status 2
// when the command is missing.
void PrintUsage(std::FILE* stream) {
    std::fprintf(stream, "Usage: tressel-tag COMMAND [ARGS]\n"
                         "\n"
                         "Commands:\n"
                         "  list FILE      print the tag's listing as the monitor lists it\n"
                         "  walk FILE      print the group handler calls a walk of the tag makes\n"
                         "  name CODE...   print the name text of element codes (hex)\n"
                         "  build SOURCE [-o FILE]\n"
                         "                 compile a tag source into a tag image\n"
                         "  source TAG     print a tag as a tag source\n"
                         "  check TAG [--network FILE]\n"
                         "                 find what a walk of the tag would meet, before the\n"
                         "                 program meets it\n"
                         "\n"
                         "'tressel-tag COMMAND --help' tells more about each; --version prints "
                         "the version.\n");
}

} // namespace

// Expects the arguments after the command name, so the name itself is not looked at.
bool AsksForHelp(int argc, char** argv) {
    return AnyArgument(argc, argv, IsHelpArgument);
}

void PrintError(const char* message) {
    std::fprintf(stderr, "tressel-tag: %s\n", message);
}

// Handles the options common to the whole tool, then passes the command its arguments without the
// program and command names, which is why the commands count from argv[0].
int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    const char* command = argv[1];
    // Looks at the first argument only; in "build --help" the help request is left for
    // BuildCommand to answer.
    if (IsHelpArgument(command)) {
        PrintUsage(stdout);
        return kExitOk;
    }
    // --version on the tool or on any command, as every tool takes it.
    if (IsVersionArgument(command) ||
        (!AsksForHelp(argc - 2, argv + 2) && AnyArgument(argc - 2, argv + 2, IsVersionArgument))) {
        // Help wins over the version behind a command: "list --help --version" goes on to
        // ListCommand, "list --version" ends here. With no arguments after the command, both scans
        // get a count of zero.
        PrintToolVersion("tressel-tag");
        return kExitOk;
    }
    if (std::strcmp(command, "list") == 0) {
        return ListCommand(argc - 2, argv + 2);
    }
    if (std::strcmp(command, "walk") == 0) {
        return WalkCommand(argc - 2, argv + 2);
    }
    if (std::strcmp(command, "name") == 0) {
        return NameCommand(argc - 2, argv + 2);
    }
    if (std::strcmp(command, "build") == 0) {
        return BuildCommand(argc - 2, argv + 2);
    }
    if (std::strcmp(command, "source") == 0) {
        return SourceCommand(argc - 2, argv + 2);
    }
    if (std::strcmp(command, "check") == 0) {
        return CheckCommand(argc - 2, argv + 2);
    }
    // Reached only when no name matched exactly; abbreviations and other letter case are not
    // accepted.
    PrintError(
        (std::string("unknown command '") + command + "' (try 'tressel-tag --help')").c_str());
    return kExitUsage;
}
