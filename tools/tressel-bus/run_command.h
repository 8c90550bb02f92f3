#pragma once

// `tressel-bus run SCRIPT [VARIABLE=VALUE ...]`: stores the tag variables, runs one script of the
// catalogue on the default port, prints what it outputs and its result. argv[0] is "run".
// `run --list` names the scripts. Exit status 0 when the script ended normally, 1 when it was
// aborted, 2 for bad usage.
int RunScriptCommand(int argc, char** argv);

// The command's --help text.
extern const char* const kRunCommandHelp;
