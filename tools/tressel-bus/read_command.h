#pragma once

// `tressel-bus read ROM [--via ...]... [--unit C|F|K] [--page N] [--json]`: switches on the
// branches on the device's path, reads it and prints its value on one line (or the whole reading
// as JSON). argv[0] is "read". Exit status 0 read, 1 not read (the reason on stderr), 2 bad usage.
int ReadCommand(int argc, char** argv);

// The command's --help text.
extern const char* const kReadCommandHelp;
