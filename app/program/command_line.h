// The command line of tressel-sensor. With no options the program opens its windows as it always
// has. Every option is one row of the table in command_line.cpp (name, argument, help text, what
// it sets): a new option is a new row and, when it holds a value, a new field here.
//
// Options win over the environment variables they stand for (ZOLT_NETWORK, ZOLT_PORT,
// TRESSEL_PASSES): ApplyToEnvironment sets those for the rest of the program.
#pragma once

#include <optional>
#include <string>

struct CommandLine {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool noHistory = false;
    bool checkConfig = false;
    std::optional<std::string> network; // --network FILE
    std::optional<std::string> port;    // --port NUMBER,TYPE
    std::optional<std::string> serial;  // --serial PATH
    std::optional<std::string> tags;    // --tags DIR
    std::optional<std::string> history; // --history FILE
    std::optional<std::string> mqtt;    // --mqtt URL
    std::optional<std::string> convert; // --convert each|together
    std::optional<std::string> http;    // --http ADDRESS:PORT
    std::optional<int> passes;          // --passes N
    std::optional<int> keepDays;        // --keep-days N

    std::optional<std::string> logFormat; // --log-format text|json
};

enum class CommandLineResult { Run, ShowHelp, ShowVersion, BadUsage };

// Parses argv[1..]. Options take their value as the next argument or after '='
// ("--passes 3", "--passes=3"). BadUsage: `error` is a one-line message (no program name, no line
// feed): an unknown option, a missing or bad value, an argument that is no option, or options
// that exclude each other.
CommandLineResult ParseCommandLine(int argc, const char* const* argv, CommandLine* line,
                                   std::string* error);

// The usage text for --help, from the table.
std::string CommandLineHelp();

// Sets ZOLT_NETWORK, ZOLT_PORT, ZOLT_SERIAL and TRESSEL_PASSES from the options given, so that they
// beat what the environment held. Paths are made absolute first.
void ApplyToEnvironment(const CommandLine& line);
